#pragma once
// A private X server for the tests of one process, and the few X requests the window tests make.

#include <string>

#include <opencv2/core.hpp>

namespace corvalo::testing {

// Starts Xvfb on a free display at the first call and points DISPLAY at it; the server ends with
// the process. Returns the display name, e.g. ":3".
const std::string& use_private_display();

// The top-level window whose title is `title`; 0 when there is none.
unsigned long find_window(const std::string& title);
// The window's content as an 8-bit BGR image; empty when there is no such window.
cv::Mat capture_window(const std::string& title);
// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
void request_close(const std::string& title);
// Gives the window the input focus and presses and releases the key named by an X keysym name
// ("Escape", "a").
void press_key(const std::string& title, const std::string& key);

}  // namespace corvalo::testing
