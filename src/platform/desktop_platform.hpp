#pragma once
// The back end of the desktop the program runs on: X11 on Linux, Windows on Windows.

#include <memory>

#include "platform/platform.hpp"

namespace corvalo {

// Connects to the desktop. On Linux it opens the X display named by DISPLAY and throws
// RuntimeError when DISPLAY is unset or empty or the display cannot be opened.
std::unique_ptr<Platform> make_desktop_platform();

}  // namespace corvalo
