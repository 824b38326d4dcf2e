#pragma once
// The mouse pointer of the desktop: cursor position, buttons and the vertical wheel.

#include "platform/input_types.hpp"

namespace corvalo {

// One vertical wheel notch, in wheel units.
inline constexpr int wheel_delta = 120;

// What a wheel turn is for; back ends that keep remainders keep one per use, so a scroll's
// leftover never completes a notch of a zoom.
enum class WheelUse { scroll, zoom };

class Pointer {
public:
    virtual ~Pointer() = default;

    // The cursor's current position, read from the desktop at the call.
    virtual PixelPoint cursor_position() = 0;
    // Puts the cursor at `position` before returning, so the next `cursor_position` reads it back.
    virtual void set_cursor_position(PixelPoint position) = 0;
    // One button-down input at the current cursor position; the button stays down until released.
    virtual void press_button(MouseButton button) = 0;
    // One button-up input at the current cursor position.
    virtual void release_button(MouseButton button) = 0;
    // One vertical wheel input of `wheel_units` (`wheel_delta` a notch; positive turns away from
    // the user). Back ends with whole notches only keep the remainder for the next turn of `use`.
    virtual void turn_wheel(int wheel_units, WheelUse use) = 0;
};

}  // namespace corvalo
