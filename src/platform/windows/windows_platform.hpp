#pragma once
// The Windows back end: every platform interface on user32.

#include "platform/platform.hpp"
#include "platform/windows/windows_desktop.hpp"
#include "platform/windows/windows_monitors.hpp"
#include "platform/windows/windows_pointer.hpp"
#include "platform/windows/windows_scan_code_device.hpp"
#include "platform/windows/windows_touch_injection.hpp"
#include "platform/windows/windows_virtual_keyboard.hpp"

namespace corvalo::windows {

class WindowsPlatform : public Platform {
public:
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
    WindowsPointer pointer_;
    WindowsVirtualKeyboard virtual_keyboard_;
    WindowsScanCodeDevice scan_code_device_;
    WindowsTouchInjection touch_injection_;
    WindowsMonitors monitors_;
    WindowsDpiAwareness dpi_awareness_;
    WindowsWebBrowser web_browser_;
    WindowsWindowOnTop window_on_top_;
    ThreadSleeper sleeper_;
};

}  // namespace corvalo::windows
