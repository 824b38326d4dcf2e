/*
 * Gathers the Windows devices in one struct and builds the platform by passing that struct type to
 * DevicePlatform. No device is initialised from another here, so, unlike in the X11 back end, the
 * order of the fields expresses no dependency between them.
 */
#pragma once
// The Windows back end: every platform interface on user32.

#include "platform/device_platform.hpp"
#include "platform/windows/windows_desktop.hpp"
#include "platform/windows/windows_monitors.hpp"
#include "platform/windows/windows_pointer.hpp"
#include "platform/windows/windows_scan_code_device.hpp"
#include "platform/windows/windows_touch_injection.hpp"
#include "platform/windows/windows_virtual_keyboard.hpp"

namespace corvalo::windows {

struct WindowsDevices {
    WindowsPointer pointer;
    WindowsVirtualKeyboard virtual_keyboard;
    WindowsScanCodeDevice scan_code_device;
    WindowsTouchInjection touch_injection;
    WindowsMonitors monitors;
    WindowsDpiAwareness dpi_awareness;
    WindowsWebBrowser web_browser;
    WindowsWindowOnTop window_on_top;
    ThreadSleeper sleeper;
};

class WindowsPlatform : public DevicePlatform<WindowsDevices> {};

}  // namespace corvalo::windows
