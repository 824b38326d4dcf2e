#pragma once
// Scan-code key and click output with the waits and the fail-safe of DirectX-style input.
//
// Every operation first checks the cursor: at exactly (0, 0) it throws FailSafeError and sends
// nothing more, except that a key-up is always sent, so a key that went down never stays down.
// After acting, each operation waits `pause_seconds` on the calling thread through the sleeper.
// Safe to call from several threads at once; it keeps no state besides the arrow scan codes read
// at construction.

#include <string>

#include "core/errors.hpp"
#include "platform/input_types.hpp"
#include "platform/pointer.hpp"
#include "platform/scan_code_device.hpp"
#include "platform/sleeper.hpp"

namespace corvalo {

class Platform;

// The cursor stood at the top-left corner of the screen, so the operation stopped.
class FailSafeError : public RuntimeError {
public:
    FailSafeError();
};

class ScanCodeInput {
public:
    static constexpr double pause_seconds = 0.1;

    // Reads the arrow keys' scan codes from `device` once. The references must outlive this object.
    ScanCodeInput(ScanCodeDevice& device, Pointer& pointer, Sleeper& sleeper);
    explicit ScanCodeInput(Platform& platform);

    // Key-down, key-up and two further waits (0 s, then `pause_seconds`): the key is held about
    // 0.1 s and the call takes about 0.3 s. A name longer than one character is lower-cased first.
    void key_press(const std::string& name);
    // One key-down of the named key (an unknown name sends nothing), then a wait. With Num Lock on,
    // an arrow's key-down is preceded by a key-down of scan code 0xE0.
    void key_down(const std::string& name);
    // One key-up of the named key, then a wait; with Num Lock on an arrow's key-up is followed by a
    // key-up of scan code 0xE0. Sent even at the corner, and then FailSafeError is thrown.
    void key_up(const std::string& name);
    // One input with both flags of `button` at the cursor's position; then waits of 0 s and
    // `pause_seconds`.
    void click(MouseButton button);
    // A synthetic absolute mouse movement to `position`, then a wait.
    void move_to(PixelPoint position);

private:
    void check_fail_safe();
    bool cursor_at_corner();
    void send_key(const std::string& name, KeyDirection direction);

    ScanCodeDevice& device_;
    Pointer& pointer_;
    Sleeper& sleeper_;
    const ArrowScanCodes arrows_;
};

}  // namespace corvalo
