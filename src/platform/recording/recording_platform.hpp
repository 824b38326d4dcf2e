#pragma once
// The back end for tests: records every platform call in order and answers queries from a script.
//
// Defaults: the cursor at (960, 540), one monitor with the work area (0, 0, 1920, 1080), Num Lock
// off, the arrow scan codes 0x48 (up), 0x4B (left), 0x50 (down), 0x4D (right), and every touch
// call succeeding. Waits are recorded, never slept. Safe to use from several threads.

#include <vector>

#include "platform/platform.hpp"
#include "platform/recording/recorded_call.hpp"
#include "platform/recording/recording_desktop.hpp"
#include "platform/recording/recording_devices.hpp"

namespace corvalo::recording {

class RecordingPlatform : public Platform {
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

    // Every call so far, oldest first, and the calls of one kind.
    std::vector<RecordedCall> calls() const { return desktop_.calls(); }
    template <class Call>
    std::vector<Call> calls_of() const;
    void clear_calls() { desktop_.clear_calls(); }

    // The cursor position that reads answer when no script is pending; setting or moving the
    // cursor changes it.
    void set_cursor(PixelPoint position) { desktop_.set_cursor(position); }
    PixelPoint current_cursor() const { return desktop_.current_cursor(); }
    // The next cursor reads answer these positions in order (the user moving the mouse).
    void script_cursor_positions(std::vector<PixelPoint> positions) { desktop_.script_cursor_positions(std::move(positions)); }
    void set_num_lock(bool on) { desktop_.set_num_lock(on); }
    void set_arrow_scan_codes(ArrowScanCodes codes) { desktop_.set_arrow_scan_codes(codes); }
    void set_work_areas(std::vector<WorkArea> work_areas) { desktop_.set_work_areas(std::move(work_areas)); }
    // The next touch calls (initialisation and injections) answer these results in order.
    void script_touch_results(std::vector<TouchResult> results) { desktop_.script_touch_results(std::move(results)); }

private:
    RecordingDesktop desktop_;
    RecordingPointer pointer_{desktop_};
    RecordingVirtualKeyboard virtual_keyboard_{desktop_};
    RecordingScanCodeDevice scan_code_device_{desktop_};
    RecordingTouchInjection touch_injection_{desktop_};
    RecordingMonitors monitors_{desktop_};
    RecordingDpiAwareness dpi_awareness_{desktop_};
    RecordingWebBrowser web_browser_{desktop_};
    RecordingWindowOnTop window_on_top_{desktop_};
    RecordingSleeper sleeper_{desktop_};
};

template <class Call>
std::vector<Call> RecordingPlatform::calls_of() const {
    std::vector<Call> selected;
    for (const auto& call : desktop_.calls()) {
        if (const auto* match = std::get_if<Call>(&call)) selected.push_back(*match);
    }
    return selected;
}

}  // namespace corvalo::recording
