/*
 * Implements the platform interfaces by turning each call into its record and passing it to the
 * shared RecordingDesktop, without acting on the real desktop. Plain actions end in record, while
 * queries and touch calls also bring back an answer from there. The devices keep no state of their
 * own, so calls made through different devices on one desktop land in one ordered list.
 */
#include "platform/recording/recording_devices.hpp"

#include "core/errors.hpp"

namespace corvalo::recording {

PixelPoint RecordingPointer::cursor_position() { return desktop_.read_cursor(); }

// The position goes in twice, as the new cursor state and inside the record; move_cursor applies
// both under one lock, so no read from another thread falls between them.
void RecordingPointer::set_cursor_position(PixelPoint position) { desktop_.move_cursor(position, CursorSet{position}); }

void RecordingPointer::press_button(MouseButton button) { desktop_.record(ButtonSent{button, KeyDirection::down}); }

void RecordingPointer::release_button(MouseButton button) { desktop_.record(ButtonSent{button, KeyDirection::up}); }

void RecordingPointer::turn_wheel(int wheel_units, WheelUse use) { desktop_.record(WheelTurned{wheel_units, use}); }

void RecordingVirtualKeyboard::send_special_key(SpecialKey key, KeyDirection direction) {
    desktop_.record(SpecialKeySent{key, direction});
}

void RecordingVirtualKeyboard::send_character(char32_t character, KeyDirection direction) {
    // The check comes before recording, so a refused character leaves nothing in the list. The
    // message gives the number in decimal: 0xD800 would appear as 55296.
    if (!is_unicode_scalar_value(character)) {
        throw ValueError("Not a Unicode character: " + std::to_string(static_cast<std::uint32_t>(character)));
    }
    desktop_.record(CharacterSent{character, direction});
}

void RecordingScanCodeDevice::send_scan_code(std::uint16_t scan_code, bool extended, KeyDirection direction) {
    desktop_.record(ScanCodeSent{scan_code, extended, direction});
}

void RecordingScanCodeDevice::send_click(MouseButton button) { desktop_.record(ClickSent{button}); }

void RecordingScanCodeDevice::move_cursor(PixelPoint position) { desktop_.move_cursor(position, CursorMoved{position}); }

bool RecordingScanCodeDevice::num_lock_on() { return desktop_.read_num_lock(); }

ArrowScanCodes RecordingScanCodeDevice::arrow_scan_codes() { return desktop_.read_arrow_scan_codes(); }

// Nothing here demands that this runs before inject_touch_input; the order of the two shows only
// in the recorded list.
TouchResult RecordingTouchInjection::initialize_touch_injection(std::uint32_t max_count, std::uint32_t feedback_mode) {
    return desktop_.answer_touch_call(TouchInitialized{max_count, feedback_mode});
}

TouchResult RecordingTouchInjection::inject_touch_input(std::span<const PointerTouchInfo> contacts) {
    // The outer braces fill the struct, the inner ones build its vector from the span's range,
    // copying the contacts because the span does not own them.
    return desktop_.answer_touch_call(TouchInjected{{contacts.begin(), contacts.end()}});
}

std::vector<WorkArea> RecordingMonitors::work_areas() { return desktop_.read_work_areas(); }

void RecordingDpiAwareness::set_process_dpi_aware() { desktop_.record(DpiAwareSet{}); }

void RecordingWebBrowser::launch(const std::string& address) { desktop_.record(WebAddressOpened{address}); }

void RecordingWindowOnTop::keep_on_top(const std::string& window_name) {
    desktop_.record(WindowKeptOnTop{window_name});
}

// The number is recorded as given; zero or a negative value is neither refused nor adjusted.
void RecordingSleeper::sleep_for(double seconds) { desktop_.record(Slept{seconds}); }

}  // namespace corvalo::recording
