#pragma once
// HeldScanCodes: a scan-code device that passes every call on and remembers the keys it sent down
// and has not sent up, so a handler's worker can let them up after an action failed half-way.

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/scan_code_device.hpp"

namespace corvalo::directx_actions {

class HeldScanCodes : public ScanCodeDevice {
public:
    // `device` must outlive the object.
    explicit HeldScanCodes(ScanCodeDevice& device) : _device(device) {}

    void send_scan_code(std::uint16_t scan_code, bool extended, KeyDirection direction) override;
    void send_click(MouseButton button) override { _device.send_click(button); }
    void move_cursor(PixelPoint position) override { _device.move_cursor(position); }
    bool num_lock_on() override { return _device.num_lock_on(); }
    ArrowScanCodes arrow_scan_codes() override { return _device.arrow_scan_codes(); }

    // Sends the key-up of every held key, the last one down first. A key whose key-up fails stays
    // held and the error passes on.
    void release_all();

private:
    using Key = std::pair<std::uint16_t, bool>;  // scan code, extended

    ScanCodeDevice& _device;
    std::mutex _mutex;
    std::vector<Key> _held;  // in the order they went down
};

}  // namespace corvalo::directx_actions
