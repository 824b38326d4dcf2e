#pragma once
// One desktop back end: every platform interface the system acts through.

#include <functional>
#include <memory>

#include "platform/dpi_awareness.hpp"
#include "platform/monitors.hpp"
#include "platform/pointer.hpp"
#include "platform/scan_code_device.hpp"
#include "platform/sleeper.hpp"
#include "platform/touch_injection.hpp"
#include "platform/virtual_keyboard.hpp"
#include "platform/web_browser.hpp"
#include "platform/window_on_top.hpp"

namespace corvalo {

// The interfaces live as long as the platform object. The pointer, the scan-code device and the
// sleeper are safe to use from any thread; the rest from the main thread.
class Platform {
public:
    virtual ~Platform() = default;

    virtual Pointer& pointer() = 0;
    virtual VirtualKeyboard& virtual_keyboard() = 0;
    virtual ScanCodeDevice& scan_code_device() = 0;
    virtual TouchInjection& touch_injection() = 0;
    virtual Monitors& monitors() = 0;
    virtual DpiAwareness& dpi_awareness() = 0;
    virtual WebBrowser& web_browser() = 0;
    virtual WindowOnTop& window_on_top() = 0;
    virtual Sleeper& sleeper() = 0;
};

// Makes the platform at start-up; the entry point takes one so tests can pass another back end.
using PlatformFactory = std::function<std::unique_ptr<Platform>()>;

}  // namespace corvalo
