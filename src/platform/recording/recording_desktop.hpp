#pragma once
// The shared record and scripted state behind the recording devices. Thread-safe.

#include <deque>
#include <mutex>
#include <vector>

#include "platform/monitors.hpp"
#include "platform/recording/recorded_call.hpp"
#include "platform/scan_code_device.hpp"
#include "platform/touch_injection.hpp"

namespace corvalo::recording {

class RecordingDesktop {
public:
    void record(RecordedCall call);
    std::vector<RecordedCall> calls() const;
    void clear_calls();

    // Records a cursor read and answers the next scripted position (which becomes the current
    // one), or the current position once the script is used up.
    PixelPoint read_cursor();
    // Records `call` and makes `position` the current cursor position.
    void move_cursor(PixelPoint position, RecordedCall call);
    void set_cursor(PixelPoint position);
    void script_cursor_positions(std::vector<PixelPoint> positions);
    PixelPoint current_cursor() const;

    bool read_num_lock();
    void set_num_lock(bool on);

    ArrowScanCodes read_arrow_scan_codes();
    void set_arrow_scan_codes(ArrowScanCodes codes);

    std::vector<WorkArea> read_work_areas();
    void set_work_areas(std::vector<WorkArea> work_areas);

    // Records `call` and answers the next scripted touch result, or success once they are used up.
    TouchResult answer_touch_call(RecordedCall call);
    void script_touch_results(std::vector<TouchResult> results);

private:
    // Under the lock: records `read` and answers `value`; makes `value` the `state`.
    template <class Value>
    Value answer_read(RecordedCall read, const Value& value);
    template <class Value>
    void set_state(Value& state, Value value);

    mutable std::mutex mutex_;
    std::vector<RecordedCall> calls_;
    PixelPoint cursor_{960, 540};
    std::deque<PixelPoint> cursor_script_;
    bool num_lock_ = false;
    ArrowScanCodes arrow_scan_codes_{0x48, 0x4B, 0x50, 0x4D};
    std::vector<WorkArea> work_areas_{{0, 0, 1920, 1080}};
    std::deque<TouchResult> touch_results_;
};

}  // namespace corvalo::recording
