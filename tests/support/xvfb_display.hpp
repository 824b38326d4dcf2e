#pragma once
// Private X servers for tests, and the few X requests the window tests make.

#include <sys/types.h>

#include <string>

#include <opencv2/core.hpp>

namespace corvalo::testing {

// One Xvfb server on a free display number of :70 to :169. Test processes running side by side
// each claim a number with a lock of their own before starting a server on it.
class XvfbDisplay {
public:
    // Starts Xvfb with one screen of `width` x `height` pixels and returns when it accepts
    // clients. Throws std::runtime_error when no display number of the range could be started.
    // The server ends with the object, or with the process should that die first.
    XvfbDisplay(int width, int height);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // The display name, such as ":73".
    const std::string& name() const { return name_; }

private:
    bool claim(int number);
    void release_claim();
    bool start_server(int number, int width, int height);
    void stop_server();

    pid_t server_ = 0;
    int claim_ = -1;
    std::string name_;
};

// Starts one 2560x1440 XvfbDisplay for the whole process at the first call and points DISPLAY at
// it. Returns the display name.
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
