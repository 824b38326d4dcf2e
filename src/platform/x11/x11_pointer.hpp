#pragma once
// Cursor, buttons and wheel through XTest. The wheel sends one button 4 (forward) or 5 (backward)
// click per 120 wheel units and keeps the remainder for the next turn of the same use. Buttons still held when the
// object goes are released.

#include <map>
#include <set>

#include "platform/pointer.hpp"
#include "platform/x11/x11_connection.hpp"

namespace corvalo::x11 {

class X11Pointer : public Pointer {
public:
    explicit X11Pointer(X11Connection& connection) : connection_(connection) {}
    ~X11Pointer() override;
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;

    PixelPoint cursor_position() override;
    void set_cursor_position(PixelPoint position) override;
    void press_button(MouseButton button) override;
    void release_button(MouseButton button) override;
    void turn_wheel(int wheel_units, WheelUse use) override;

private:
    X11Connection& connection_;
    std::set<unsigned> held_buttons_;
    std::map<WheelUse, int> wheel_remainders_;
};

// The X button number of `button`.
unsigned x_button(MouseButton button);

// Where the pointer of `display` is on its default root window; the caller holds the display.
PixelPoint root_pointer_position(Display* display);

}  // namespace corvalo::x11
