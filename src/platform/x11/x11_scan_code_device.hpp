#pragma once
// Scan-code input on X11: set-1 scan codes become the key codes of the X server's evdev keyboard
// map through a fixed table; codes without a key there (the 0xE0 prefix) send nothing. Num Lock is
// read from the XKB indicator.

#include <optional>

#include "platform/scan_code_device.hpp"
#include "platform/x11/x11_connection.hpp"
#include "platform/x11/x11_keys.hpp"

namespace corvalo::x11 {

class X11ScanCodeDevice : public ScanCodeDevice {
public:
    X11ScanCodeDevice(X11Connection& connection, X11Keys& keys) : connection_(connection), keys_(keys) {}
    void send_scan_code(std::uint16_t scan_code, bool extended, KeyDirection direction) override;
    void send_click(MouseButton button) override;
    void move_cursor(PixelPoint position) override;
    bool num_lock_on() override;
    ArrowScanCodes arrow_scan_codes() override;

private:
    X11Connection& connection_;
    X11Keys& keys_;
};

// The X key code of a set-1 scan code, none for a code without a key.
std::optional<unsigned> keycode_for_scan_code(std::uint16_t scan_code, bool extended);

}  // namespace corvalo::x11
