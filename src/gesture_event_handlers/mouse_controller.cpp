/*
 * Converts real-valued mouse requests into the whole pixels and wheel units that the pointer
 * takes, with truncate_toward_zero as the common last step. Relative moves also carry their lost
 * fractions from call to call, the only state that the controller changes. A separate helper wraps
 * a block of work in a held key.
 */
#include "gesture_event_handlers/mouse_controller.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// The whole part of `total`, leaving its fraction in `remainder`.
int take_whole_part(double total, double& remainder) {
    // Truncation leaves the remainder with the sign of the total: 2.7 leaves 0.7 and -2.7 leaves
    // -0.7.
    const double whole = std::trunc(total);
    remainder = total - whole;
    return truncate_toward_zero(whole, "relative cursor move");
}

}  // namespace

int truncate_toward_zero(double value, const char* what) {
    if (std::isnan(value)) throw ValueError(std::string("Not a number as ") + what);
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // The range is tested before the cast because converting a double that does not fit into int
    // is undefined behaviour.
    if (value <= lowest) return std::numeric_limits<int>::min();
    if (value >= highest) return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

void MouseController::set_position(double x, double y) {
    _pointer.set_cursor_position({truncate_toward_zero(x, "cursor x"), truncate_toward_zero(y, "cursor y")});
}

void MouseController::move_relative(double dx, double dy) {
    // Tested before any state changes, since an infinity or NaN would stay in the remainder and
    // spoil later moves.
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        throw ValueError("A relative cursor move must be finite, not (" + std::to_string(dx) + ", " +
                         std::to_string(dy) + ")");
    }
    const PixelPoint from = _pointer.cursor_position();
    // Three moves of 0.4 give steps of 0, 0 and 1, and about 0.2 is carried on.
    const int step_x = take_whole_part(_remainder_x + dx, _remainder_x);
    const int step_y = take_whole_part(_remainder_y + dy, _remainder_y);
    // The sum is formed in double, so it cannot overflow int before it is clamped.
    _pointer.set_cursor_position({truncate_toward_zero(static_cast<double>(from.x) + step_x, "cursor x"),
                                  truncate_toward_zero(static_cast<double>(from.y) + step_y, "cursor y")});
}

void MouseController::press(MouseButton button) { _pointer.press_button(button); }

void MouseController::release(MouseButton button) { _pointer.release_button(button); }

void MouseController::click(MouseButton button, int count) {
    for (int i = 0; i < count; ++i) {
        _pointer.press_button(button);
        _pointer.release_button(button);
    }
}

void MouseController::scroll(double notches, WheelUse use) {
    if (notches == 0) return;
    _pointer.turn_wheel(truncate_toward_zero(notches * wheel_delta, "wheel amount"), use);
}

void with_key_held(VirtualKeyboard& keyboard, SpecialKey key, const std::function<void()>& block) {
    // If this key-down throws, the block does not run and no key-up is sent.
    keyboard.send_special_key(key, KeyDirection::down);
    try {
        block();
    } catch (...) {
        keyboard.send_special_key(key, KeyDirection::up);
        throw;
    }
    keyboard.send_special_key(key, KeyDirection::up);
}

}  // namespace corvalo
