/*
 * Turns key, click and move requests into device calls, checking for the fail-safe corner and then
 * pausing. A key press is built from the separate key-down and key-up operations, so their own
 * checks and waits apply inside it. Names are resolved and the Num Lock prefix is placed in one
 * shared step, for presses and releases alike.
 */
#include "platform/scan_code_input.hpp"

#include <algorithm>

#include "platform/platform.hpp"
#include "platform/scan_code_keys.hpp"

namespace corvalo {
namespace {

constexpr std::uint16_t extended_prefix_scan_code = 0xE0;
constexpr PixelPoint fail_safe_corner{0, 0};

std::string ascii_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

}  // namespace

FailSafeError::FailSafeError()
    : RuntimeError("Fail-safe stop: the cursor stands at the top-left corner of the screen (0, 0)") {}

ScanCodeInput::ScanCodeInput(ScanCodeDevice& device, Pointer& pointer, Sleeper& sleeper)
    : device_(device), pointer_(pointer), sleeper_(sleeper), arrows_(device.arrow_scan_codes()) {}

ScanCodeInput::ScanCodeInput(Platform& platform)
    : ScanCodeInput(platform.scan_code_device(), platform.pointer(), platform.sleeper()) {}

void ScanCodeInput::key_press(const std::string& name) {
    check_fail_safe();
    // One-character names keep their case: "ESC" is found as "esc", while "A" matches no key and
    // sends nothing.
    const std::string key = name.size() > 1 ? ascii_lower(name) : name;
    check_fail_safe();
    // If the corner is reached during this call's wait, `key_up` still releases the key and then
    // throws, skipping the last two waits.
    key_down(key);
    key_up(key);
    sleeper_.sleep_for(0);
    sleeper_.sleep_for(pause_seconds);
}

void ScanCodeInput::key_down(const std::string& name) {
    check_fail_safe();
    send_key(name, KeyDirection::down);
    sleeper_.sleep_for(pause_seconds);
}

void ScanCodeInput::key_up(const std::string& name) {
    // Sampled before sending but acted on afterwards, so the release goes out before the exception
    // leaves.
    const bool stopped = cursor_at_corner();
    send_key(name, KeyDirection::up);
    if (stopped) throw FailSafeError();
    sleeper_.sleep_for(pause_seconds);
}

void ScanCodeInput::click(MouseButton button) {
    check_fail_safe();
    check_fail_safe();
    device_.send_click(button);
    sleeper_.sleep_for(0);
    sleeper_.sleep_for(pause_seconds);
}

void ScanCodeInput::move_to(PixelPoint position) {
    check_fail_safe();
    device_.move_cursor(position);
    sleeper_.sleep_for(pause_seconds);
}

void ScanCodeInput::check_fail_safe() {
    if (cursor_at_corner()) throw FailSafeError();
}

bool ScanCodeInput::cursor_at_corner() { return pointer_.cursor_position() == fail_safe_corner; }

void ScanCodeInput::send_key(const std::string& name, KeyDirection direction) {
    const auto key = find_scan_code_key(name, arrows_);
    if (!key) return;
    // Num Lock is queried for arrows alone, afresh on each press and release.
    const bool prefixed = key->arrow && device_.num_lock_on();
    // The prefix encloses the arrow: 0xE0 down, arrow down, then arrow up, 0xE0 up.
    if (prefixed && direction == KeyDirection::down) {
        device_.send_scan_code(extended_prefix_scan_code, false, direction);
    }
    device_.send_scan_code(key->scan_code, key->extended, direction);
    if (prefixed && direction == KeyDirection::up) {
        device_.send_scan_code(extended_prefix_scan_code, false, direction);
    }
}

}  // namespace corvalo
