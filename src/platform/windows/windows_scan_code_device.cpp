/*
 * Builds one INPUT record per key event, click or movement and sends it at once, keeping no state
 * of its own. Movements are first scaled from virtual desktop pixels to the range SendInput
 * expects. The Num Lock query briefly joins another thread's input state and leaves it again
 * before returning.
 */
#include "platform/windows/windows_scan_code_device.hpp"

#include "platform/windows/windows_api.hpp"

namespace corvalo::windows {
namespace {

constexpr int absolute_coordinate_range = 65535;

// An absolute coordinate on the virtual desktop, scaled to 0..65535.
LONG normalised(int pixel, int origin, int extent) {
    // An extent of 1 would make the divisor below zero.
    if (extent <= 1) return 0;
    // Dividing by extent - 1 puts the last pixel exactly on 65535. With origin -1920 and extent
    // 3840, pixel -1920 gives 0, pixel 0 gives 32776 and pixel 1919 gives 65535. MulDiv keeps a
    // 64-bit product, which would overflow an int here.
    return static_cast<LONG>(MulDiv(pixel - origin, absolute_coordinate_range, extent - 1));
}

std::uint16_t arrow_scan_code(UINT virtual_key) {
    return static_cast<std::uint16_t>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
}

}  // namespace

void WindowsScanCodeDevice::send_scan_code(std::uint16_t scan_code, bool extended, KeyDirection direction) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = scan_code;
    input.ki.dwFlags = KEYEVENTF_SCANCODE | (extended ? KEYEVENTF_EXTENDEDKEY : 0) |
                       (direction == KeyDirection::up ? KEYEVENTF_KEYUP : 0);
    send_input(input);
}

void WindowsScanCodeDevice::send_click(MouseButton button) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // One record carries both press and release, so no separate release has to follow.
    input.mi.dwFlags = button == MouseButton::left ? (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP)
                                                   : (MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP);
    send_input(input);
}

void WindowsScanCodeDevice::move_cursor(PixelPoint position) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // The origin is negative when a monitor lies left of or above the primary one. The metrics are
    // read on each move, so a changed monitor layout is taken in.
    input.mi.dx = normalised(position.x, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    input.mi.dy = normalised(position.y, GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    send_input(input);
}

bool WindowsScanCodeDevice::num_lock_on() {
    // GetKeyState answers from the calling thread's own input state, which a worker thread never
    // updates; sharing the foreground thread's input state for the read gives the toggle the
    // desktop shows.
    const HWND foreground = GetForegroundWindow();
    const DWORD target = foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD self = GetCurrentThreadId();
    // A thread cannot attach to itself, so the call is skipped when this thread owns the
    // foreground window. If attaching fails, the read below falls back on this thread's own state.
    const bool attached = target != 0 && target != self && AttachThreadInput(self, target, TRUE) != 0;
    const SHORT state = GetKeyState(VK_NUMLOCK);
    if (attached) AttachThreadInput(self, target, FALSE);
    // The low bit is the toggle; the high bit only tells whether the key is down now.
    return (state & 1) != 0;
}

ArrowScanCodes WindowsScanCodeDevice::arrow_scan_codes() {
    return {arrow_scan_code(VK_UP), arrow_scan_code(VK_LEFT), arrow_scan_code(VK_DOWN), arrow_scan_code(VK_RIGHT)};
}

}  // namespace corvalo::windows
