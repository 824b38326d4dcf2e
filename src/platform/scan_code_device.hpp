#pragma once
// Raw scan-code input of a desktop back end; `ScanCodeInput` builds the key and click rules on it.
// Every operation is safe to call from any thread.

#include <cstdint>

#include "platform/input_types.hpp"

namespace corvalo {

// Scan codes (set 1) of the four arrow keys, as the desktop's keyboard layout gives them.
struct ArrowScanCodes {
    std::uint16_t up = 0;
    std::uint16_t left = 0;
    std::uint16_t down = 0;
    std::uint16_t right = 0;
    bool operator==(const ArrowScanCodes&) const = default;
};

class ScanCodeDevice {
public:
    virtual ~ScanCodeDevice() = default;

    // One keyboard input carrying `scan_code` in the scan-code field and no virtual key, with the
    // extended-key flag when `extended`.
    virtual void send_scan_code(std::uint16_t scan_code, bool extended, KeyDirection direction) = 0;
    // One mouse input with no movement holding both the down and the up flag of `button`.
    virtual void send_click(MouseButton button) = 0;
    // One synthetic absolute mouse movement to `position`.
    virtual void move_cursor(PixelPoint position) = 0;
    // Whether Num Lock is on at the call.
    virtual bool num_lock_on() = 0;
    // The arrow keys' scan codes of the current keyboard layout.
    virtual ArrowScanCodes arrow_scan_codes() = 0;
};

}  // namespace corvalo
