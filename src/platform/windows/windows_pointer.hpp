#pragma once
// Cursor, buttons and wheel through user32 (GetCursorPos, SetCursorPos, SendInput).

#include "platform/pointer.hpp"

namespace corvalo::windows {

class WindowsPointer : public Pointer {
public:
    PixelPoint cursor_position() override;
    void set_cursor_position(PixelPoint position) override;
    void press_button(MouseButton button) override;
    void release_button(MouseButton button) override;
    void turn_wheel(int wheel_units, WheelUse use) override;
};

}  // namespace corvalo::windows
