#pragma once
// Scan-code input through SendInput (KEYEVENTF_SCANCODE), clicks and absolute movements; the Num
// Lock toggle from GetKeyState on the foreground thread's input state, so it is right from any
// thread; the arrows' scan codes from MapVirtualKey.

#include "platform/scan_code_device.hpp"

namespace corvalo::windows {

class WindowsScanCodeDevice : public ScanCodeDevice {
public:
    void send_scan_code(std::uint16_t scan_code, bool extended, KeyDirection direction) override;
    void send_click(MouseButton button) override;
    void move_cursor(PixelPoint position) override;
    bool num_lock_on() override;
    ArrowScanCodes arrow_scan_codes() override;
};

}  // namespace corvalo::windows
