#pragma once
// The X11 back end: every platform interface on one connection to an X server.

#include <memory>
#include <string>

#include "platform/platform.hpp"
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

class X11Platform : public Platform {
public:
    // Connects to `display_name` (see X11Connection for the errors).
    explicit X11Platform(const std::string& display_name) : connection_(display_name) {}

    Pointer& pointer() override { return pointer_; }
    VirtualKeyboard& virtual_keyboard() override { return virtual_keyboard_; }
    ScanCodeDevice& scan_code_device() override { return scan_code_device_; }
    TouchInjection& touch_injection() override { return touch_injection_; }
    Monitors& monitors() override { return monitors_; }
    DpiAwareness& dpi_awareness() override { return dpi_awareness_; }
    WebBrowser& web_browser() override { return web_browser_; }
    WindowOnTop& window_on_top() override { return window_on_top_; }
    Sleeper& sleeper() override { return sleeper_; }

private:
    X11Connection connection_;
    X11Keys keys_{connection_};
    X11Pointer pointer_{connection_};
    X11VirtualKeyboard virtual_keyboard_{keys_};
    X11ScanCodeDevice scan_code_device_{connection_, keys_};
    X11TouchInjection touch_injection_{connection_};
    X11Monitors monitors_{connection_};
    X11DpiAwareness dpi_awareness_;
    XdgOpenBrowser web_browser_;
    X11WindowOnTop window_on_top_{connection_};
    ThreadSleeper sleeper_;
};

// The X11 back end on the display `display_name` (the value of DISPLAY). Throws RuntimeError when
// it is null or empty, or the display cannot be used.
std::unique_ptr<Platform> make_x11_platform(const char* display_name);

}  // namespace corvalo::x11
