#pragma once
// MouseController: the mouse output of the mouse handlers on the platform's pointer, taking desktop
// points and wheel amounts as reals.

#include <functional>

#include "platform/pointer.hpp"
#include "platform/virtual_keyboard.hpp"

namespace corvalo {

class MouseController {
public:
    // Acts on `pointer`, which must outlive the controller.
    explicit MouseController(Pointer& pointer) : _pointer(pointer) {}

    // Puts the cursor at the integer parts of x and y, truncated toward zero (-10.7 gives -10).
    // Values beyond the pixel range are held at its ends; ValueError for a value that is not a number.
    void set_position(double x, double y);
    // Moves the cursor from where it stands by (dx, dy). The fractions left over are kept and added
    // to the next move, so repeated fractional moves act alike in all four directions. ValueError
    // for an offset that is not finite.
    void move_relative(double dx, double dy);
    void press(MouseButton button);
    void release(MouseButton button);
    // `count` times a button-down followed by a button-up, without pause.
    void click(MouseButton button, int count);
    // One vertical wheel input of `notches` x 120 wheel units, truncated toward zero (positive turns
    // away from the user), for `use`; nothing for 0. ValueError for a value that is not a number.
    void scroll(double notches, WheelUse use);

private:
    Pointer& _pointer;
    double _remainder_x = 0;
    double _remainder_y = 0;
};

// Holds `key` down while `block` runs: down before it, up after it, also when it throws.
void with_key_held(VirtualKeyboard& keyboard, SpecialKey key, const std::function<void()>& block);

// The integer part of `value` truncated toward zero, held within the range of int; ValueError
// naming `what` for a value that is not a number.
int truncate_toward_zero(double value, const char* what);

}  // namespace corvalo
