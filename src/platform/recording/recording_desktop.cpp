/*
 * Keeps the list of calls together with the state and scripts that answer queries. Each operation
 * that both records and reads or changes state does so under one lock, so the list's order agrees
 * with the order in which the state was used. The mutex is not recursive: a method holding it must
 * not call another one that locks.
 */
#include "platform/recording/recording_desktop.hpp"

namespace corvalo::recording {

void RecordingDesktop::record(RecordedCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<RecordedCall> RecordingDesktop::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Forgets only the calls; the cursor, the pending scripts and the other state stay.
void RecordingDesktop::clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

PixelPoint RecordingDesktop::read_cursor() {
    std::lock_guard lock(mutex_);
    calls_.push_back(CursorRead{});
    // A script of (1, 1), (2, 2) answers three reads with (1, 1), (2, 2), (2, 2), as the last
    // position taken stays current.
    if (!cursor_script_.empty()) {
        cursor_ = cursor_script_.front();
        cursor_script_.pop_front();
    }
    return cursor_;
}

// A pending cursor script is left alone, so the next read answers its front position rather than
// the one set here.
void RecordingDesktop::move_cursor(PixelPoint position, RecordedCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    cursor_ = position;
}

void RecordingDesktop::set_cursor(PixelPoint position) {
    std::lock_guard lock(mutex_);
    cursor_ = position;
}

// Replaces what is left of an earlier script; an empty list cancels it.
void RecordingDesktop::script_cursor_positions(std::vector<PixelPoint> positions) {
    std::lock_guard lock(mutex_);
    cursor_script_.assign(positions.begin(), positions.end());
}

PixelPoint RecordingDesktop::current_cursor() const {
    std::lock_guard lock(mutex_);
    return cursor_;
}

// The value arrives by reference to a member and is copied for the caller at the return, while the
// lock is still held.
template <class Value>
Value RecordingDesktop::answer_read(RecordedCall read, const Value& value) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(read));
    return value;
}

template <class Value>
void RecordingDesktop::set_state(Value& state, Value value) {
    std::lock_guard lock(mutex_);
    state = std::move(value);
}

bool RecordingDesktop::read_num_lock() { return answer_read(NumLockRead{}, num_lock_); }

void RecordingDesktop::set_num_lock(bool on) { set_state(num_lock_, on); }

ArrowScanCodes RecordingDesktop::read_arrow_scan_codes() { return answer_read(ArrowScanCodesRead{}, arrow_scan_codes_); }

void RecordingDesktop::set_arrow_scan_codes(ArrowScanCodes codes) { set_state(arrow_scan_codes_, codes); }

std::vector<WorkArea> RecordingDesktop::read_work_areas() { return answer_read(WorkAreasRead{}, work_areas_); }

void RecordingDesktop::set_work_areas(std::vector<WorkArea> work_areas) {
    set_state(work_areas_, std::move(work_areas));
}

// Initialisation and injection draw on the same queue, so a script must list the results in the
// order of both kinds of call.
TouchResult RecordingDesktop::answer_touch_call(RecordedCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    if (touch_results_.empty()) return {};
    TouchResult result = touch_results_.front();
    touch_results_.pop_front();
    return result;
}

void RecordingDesktop::script_touch_results(std::vector<TouchResult> results) {
    std::lock_guard lock(mutex_);
    touch_results_.assign(results.begin(), results.end());
}

}  // namespace corvalo::recording
