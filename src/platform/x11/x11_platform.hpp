#pragma once
// The X11 back end: every platform interface on one connection to an X server.

#include <memory>
#include <string>

#include "platform/device_platform.hpp"
#include "platform/x11/x11_connection.hpp"
#include "platform/x11/x11_keys.hpp"
#include "platform/x11/x11_monitors.hpp"
#include "platform/x11/x11_pointer.hpp"
#include "platform/x11/x11_scan_code_device.hpp"
#include "platform/x11/x11_touch_injection.hpp"
#include "platform/x11/x11_virtual_keyboard.hpp"
#include "platform/x11/x11_window_on_top.hpp"
#include "platform/x11/xdg_open_browser.hpp"

namespace corvalo::x11 {

// X11 reports physical pixels to every client: there is nothing to declare.
class X11DpiAwareness : public DpiAwareness {
public:
    void set_process_dpi_aware() override {}
};

// The connection and the keyboard map come first: the devices use them up to their end.
struct X11Devices {
    explicit X11Devices(const std::string& display_name) : connection(display_name) {}

    X11Connection connection;
    X11Keys keys{connection};
    X11Pointer pointer{connection};
    X11VirtualKeyboard virtual_keyboard{keys};
    X11ScanCodeDevice scan_code_device{connection, keys};
    X11TouchInjection touch_injection{connection};
    X11Monitors monitors{connection};
    X11DpiAwareness dpi_awareness;
    XdgOpenBrowser web_browser;
    X11WindowOnTop window_on_top{connection};
    ThreadSleeper sleeper;
};

class X11Platform : public DevicePlatform<X11Devices> {
public:
    // Connects to `display_name` (see X11Connection for the errors).
    explicit X11Platform(const std::string& display_name) : DevicePlatform(display_name) {}
};

// The X11 back end on the display `display_name` (the value of DISPLAY). Throws RuntimeError when
// it is null or empty, or the display cannot be used.
std::unique_ptr<Platform> make_x11_platform(const char* display_name);

}  // namespace corvalo::x11
