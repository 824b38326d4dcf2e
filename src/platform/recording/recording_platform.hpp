#pragma once
// The back end for tests: records every platform call in order and answers queries from a script.
//
// Defaults: the cursor at (960, 540), one monitor with the work area (0, 0, 1920, 1080), Num Lock
// off, the arrow scan codes 0x48 (up), 0x4B (left), 0x50 (down), 0x4D (right), and every touch
// call succeeding. Waits are recorded, never slept. Safe to use from several threads.

#include <vector>

#include "platform/device_platform.hpp"
#include "platform/recording/recorded_call.hpp"
#include "platform/recording/recording_desktop.hpp"
#include "platform/recording/recording_devices.hpp"

namespace corvalo::recording {

// The recorder comes first: every device records into it.
struct RecordingDevices {
    RecordingDesktop desktop;
    RecordingPointer pointer{desktop};
    RecordingVirtualKeyboard virtual_keyboard{desktop};
    RecordingScanCodeDevice scan_code_device{desktop};
    RecordingTouchInjection touch_injection{desktop};
    RecordingMonitors monitors{desktop};
    RecordingDpiAwareness dpi_awareness{desktop};
    RecordingWebBrowser web_browser{desktop};
    RecordingWindowOnTop window_on_top{desktop};
    RecordingSleeper sleeper{desktop};
};

class RecordingPlatform : public DevicePlatform<RecordingDevices> {
public:
    // Every call so far, oldest first, and the calls of one kind.
    std::vector<RecordedCall> calls() const { return devices_.desktop.calls(); }
    template <class Call>
    std::vector<Call> calls_of() const;
    void clear_calls() { devices_.desktop.clear_calls(); }

    // The cursor position that reads answer when no script is pending; setting or moving the
    // cursor changes it.
    void set_cursor(PixelPoint position) { devices_.desktop.set_cursor(position); }
    PixelPoint current_cursor() const { return devices_.desktop.current_cursor(); }
    // The next cursor reads answer these positions in order (the user moving the mouse).
    void script_cursor_positions(std::vector<PixelPoint> positions) {
        devices_.desktop.script_cursor_positions(std::move(positions));
    }
    void set_num_lock(bool on) { devices_.desktop.set_num_lock(on); }
    void set_arrow_scan_codes(ArrowScanCodes codes) { devices_.desktop.set_arrow_scan_codes(codes); }
    void set_work_areas(std::vector<WorkArea> work_areas) { devices_.desktop.set_work_areas(std::move(work_areas)); }
    // The next touch calls (initialisation and injections) answer these results in order.
    void script_touch_results(std::vector<TouchResult> results) {
        devices_.desktop.script_touch_results(std::move(results));
    }
};

template <class Call>
std::vector<Call> RecordingPlatform::calls_of() const {
    std::vector<Call> selected;
    for (const auto& call : devices_.desktop.calls()) {
        if (const auto* match = std::get_if<Call>(&call)) selected.push_back(*match);
    }
    return selected;
}

}  // namespace corvalo::recording
