#pragma once
// A Platform that owns its interfaces: `Devices` holds one member of each, named as the Platform
// operations are (pointer, virtual_keyboard, ..., sleeper), together with whatever they share (a
// connection, a recorder), declared before them so that it outlives them.

#include <utility>

#include "platform/platform.hpp"

namespace corvalo {

template <class Devices>
class DevicePlatform : public Platform {
public:
    Pointer& pointer() override { return devices_.pointer; }
    VirtualKeyboard& virtual_keyboard() override { return devices_.virtual_keyboard; }
    ScanCodeDevice& scan_code_device() override { return devices_.scan_code_device; }
    TouchInjection& touch_injection() override { return devices_.touch_injection; }
    Monitors& monitors() override { return devices_.monitors; }
    DpiAwareness& dpi_awareness() override { return devices_.dpi_awareness; }
    WebBrowser& web_browser() override { return devices_.web_browser; }
    WindowOnTop& window_on_top() override { return devices_.window_on_top; }
    Sleeper& sleeper() override { return devices_.sleeper; }

protected:
    // Builds the devices from `arguments`.
    template <class... Arguments>
    explicit DevicePlatform(Arguments&&... arguments) : devices_(std::forward<Arguments>(arguments)...) {}

    Devices devices_;
};

}  // namespace corvalo
