/*
 * Moves and reads the cursor with direct calls, while buttons and wheel go out as single INPUT
 * records built by one helper. Nothing is remembered between calls, so a pressed button stays down
 * until the caller releases it.
 */
#include "platform/windows/windows_pointer.hpp"

#include "platform/windows/windows_api.hpp"

namespace corvalo::windows {
namespace {

void send_mouse_flags(DWORD flags, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.mouseData = data;
    send_input(input);
}

}  // namespace

PixelPoint WindowsPointer::cursor_position() {
    POINT point{};
    GetCursorPos(&point);
    return {static_cast<int>(point.x), static_cast<int>(point.y)};
}

void WindowsPointer::set_cursor_position(PixelPoint position) { SetCursorPos(position.x, position.y); }

void WindowsPointer::press_button(MouseButton button) {
    send_mouse_flags(button == MouseButton::left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN);
}

void WindowsPointer::release_button(MouseButton button) {
    send_mouse_flags(button == MouseButton::left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP);
}

// The cast keeps the bits of a negative turn: -120 becomes 0xFFFFFF88, which Windows reads as
// signed again.
void WindowsPointer::turn_wheel(int wheel_units, WheelUse) { send_mouse_flags(MOUSEEVENTF_WHEEL, static_cast<DWORD>(wheel_units)); }

}  // namespace corvalo::windows
