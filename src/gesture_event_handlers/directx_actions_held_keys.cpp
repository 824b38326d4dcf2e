/*
 * Forwards each key event to the wrapped device, then records it under a lock, so that release_all
 * can undo whatever is still down.
 */
#include "gesture_event_handlers/directx_actions_held_keys.hpp"

#include <algorithm>

namespace corvalo::directx_actions {

void HeldScanCodes::send_scan_code(std::uint16_t scan_code, bool extended, KeyDirection direction) {
    // Sent before the record changes, so a throw here leaves _held as it was.
    _device.send_scan_code(scan_code, extended, direction);
    const Key key{scan_code, extended};
    const std::lock_guard lock(_mutex);
    if (direction == KeyDirection::up) {
        std::erase(_held, key);
    } else if (std::ranges::find(_held, key) == _held.end()) {
        _held.push_back(key);
    }
}

void HeldScanCodes::release_all() {
    std::vector<Key> held;
    {
        const std::lock_guard lock(_mutex);
        // Copied because send_scan_code locks the same non-recursive mutex and erases from _held.
        held = _held;
    }
    for (auto key = held.rbegin(); key != held.rend(); ++key) send_scan_code(key->first, key->second, KeyDirection::up);
}

}  // namespace corvalo::directx_actions
