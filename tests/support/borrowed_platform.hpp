#pragma once
// A Platform that lends the interfaces of one the test keeps, so the test can read a recording
// platform after the run that was given it has ended.

#include <memory>

#include "platform/platform.hpp"

namespace corvalo::testing {

class BorrowedPlatform : public Platform {
public:
    // `platform` must outlive the object.
    explicit BorrowedPlatform(Platform& platform) : platform_(platform) {}

    Pointer& pointer() override { return platform_.pointer(); }
    VirtualKeyboard& virtual_keyboard() override { return platform_.virtual_keyboard(); }
    ScanCodeDevice& scan_code_device() override { return platform_.scan_code_device(); }
    TouchInjection& touch_injection() override { return platform_.touch_injection(); }
    Monitors& monitors() override { return platform_.monitors(); }
    DpiAwareness& dpi_awareness() override { return platform_.dpi_awareness(); }
    WebBrowser& web_browser() override { return platform_.web_browser(); }
    WindowOnTop& window_on_top() override { return platform_.window_on_top(); }
    Sleeper& sleeper() override { return platform_.sleeper(); }

private:
    Platform& platform_;
};

// A factory for run_corvalo that lends `platform`.
inline PlatformFactory lend(Platform& platform) {
    return [&platform] { return std::make_unique<BorrowedPlatform>(platform); };
}

}  // namespace corvalo::testing
