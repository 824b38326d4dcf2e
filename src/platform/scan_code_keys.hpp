#pragma once
// The key names of the scan-code input and the scan code each stands for.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/scan_code_device.hpp"

namespace corvalo {

// What one key name sends: the scan code, whether it is an extended key, and whether it is an
// arrow key (arrows get the Num Lock prefix).
struct ScanCodeKey {
    std::uint16_t scan_code = 0;
    bool extended = false;
    bool arrow = false;
    bool operator==(const ScanCodeKey&) const = default;
};

// The key called exactly `name` (no case folding; letters exist in lower case only), with the
// arrows taken from `arrows`; none for a name not in the table.
std::optional<ScanCodeKey> find_scan_code_key(std::string_view name, const ArrowScanCodes& arrows);

// All key names, in table order.
std::span<const std::string_view> scan_code_key_names();

}  // namespace corvalo
