#include "platform/x11/x11_scan_code_device.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <utility>

#include "platform/x11/x11_pointer.hpp"

namespace corvalo::x11 {
namespace {

// The evdev map numbers keys by Linux input codes plus 8; for the plain set-1 codes up to F12 the
// Linux code equals the scan code.
constexpr unsigned evdev_keycode_offset = 8;
constexpr std::uint16_t last_plain_scan_code = 0x58;
constexpr std::uint16_t unassigned_plain_scan_code = 0x54;

constexpr std::array<std::pair<std::uint16_t, unsigned>, 19> extended_scan_codes{{
    {0x1C, 96},   // keypad enter
    {0x1D, 97},   // right ctrl
    {0x35, 98},   // keypad divide
    {0x37, 99},   // print screen
    {0x38, 100},  // right alt
    {0x45, 119},  // pause
    {0x47, 102},  // home
    {0x48, 103},  // up
    {0x49, 104},  // page up
    {0x4B, 105},  // left
    {0x4D, 106},  // right
    {0x4F, 107},  // end
    {0x50, 108},  // down
    {0x51, 109},  // page down
    {0x52, 110},  // insert
    {0x53, 111},  // delete
    {0x5B, 125},  // left windows
    {0x5C, 126},  // right windows
    {0x5D, 127},  // menu
}};

constexpr ArrowScanCodes set1_arrows{0x48, 0x4B, 0x50, 0x4D};

}  // namespace

std::optional<unsigned> keycode_for_scan_code(std::uint16_t scan_code, bool extended) {
    if (!extended) {
        if (scan_code == 0 || scan_code > last_plain_scan_code || scan_code == unassigned_plain_scan_code) {
            return std::nullopt;
        }
        return scan_code + evdev_keycode_offset;
    }
    for (const auto& [code, linux_code] : extended_scan_codes) {
        if (code == scan_code) return linux_code + evdev_keycode_offset;
    }
    return std::nullopt;
}

void X11ScanCodeDevice::send_scan_code(std::uint16_t scan_code, bool extended, KeyDirection direction) {
    if (const auto keycode = keycode_for_scan_code(scan_code, extended)) keys_.send_keycode(*keycode, direction);
}

void X11ScanCodeDevice::send_click(MouseButton button) {
    connection_.with_display([&](Display* display) {
        XTestFakeButtonEvent(display, x_button(button), True, CurrentTime);
        XTestFakeButtonEvent(display, x_button(button), False, CurrentTime);
        XSync(display, False);
    });
}

void X11ScanCodeDevice::move_cursor(PixelPoint position) {
    connection_.with_display([&](Display* display) {
        XTestFakeMotionEvent(display, -1, position.x, position.y, CurrentTime);
        XSync(display, False);
    });
}

bool X11ScanCodeDevice::num_lock_on() {
    return connection_.with_display([](Display* display) {
        Bool on = False;
        const Atom num_lock = XInternAtom(display, "Num Lock", False);
        if (!XkbGetNamedIndicator(display, num_lock, nullptr, &on, nullptr, nullptr)) return false;
        return on == True;
    });
}

ArrowScanCodes X11ScanCodeDevice::arrow_scan_codes() { return set1_arrows; }

}  // namespace corvalo::x11
