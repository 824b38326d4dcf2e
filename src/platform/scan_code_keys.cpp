/*
 * Resolves a key name by scanning one table from the top, then splits the stored code into a scan
 * code and an extended flag. Arrow entries are the exception: their stored code merely identifies
 * the direction, and the code returned comes from the caller's layout values. The public name list
 * is derived from the same table at compile time, so the two cannot drift apart.
 */
#include "platform/scan_code_keys.hpp"

#include <array>

namespace corvalo {
namespace {

// DirectInput key codes. Codes of 128 and more are extended keys: scan code set 1 sends them as
// the code less 128 with the extended flag. "pause" follows the same rule (0x45, extended).
struct KeyTableEntry {
    std::string_view name;
    std::uint16_t direct_input_code;
};

// These four values tie the arrow rows of the table to the switch in `arrow_scan_code`; changing
// one here changes both.
constexpr std::uint16_t dik_up = 0xC8;
constexpr std::uint16_t dik_left = 0xCB;
constexpr std::uint16_t dik_right = 0xCD;
constexpr std::uint16_t dik_down = 0xD0;
constexpr std::uint16_t first_extended_code = 0x80;

// Several names may share a code, as "esc" and "escape" do, but each name appears once because the
// first match wins. The size must equal the number of rows: too small does not compile, and too
// large adds rows with an empty name and code 0.
constexpr std::array<KeyTableEntry, 104> key_table{{
    {"escape", 0x01}, {"esc", 0x01},
    {"f1", 0x3B}, {"f2", 0x3C}, {"f3", 0x3D}, {"f4", 0x3E}, {"f5", 0x3F}, {"f6", 0x40},
    {"f7", 0x41}, {"f8", 0x42}, {"f9", 0x43}, {"f10", 0x44}, {"f11", 0x57}, {"f12", 0x58},
    {"printscreen", 0xB7}, {"prntscrn", 0xB7}, {"prtsc", 0xB7}, {"prtscr", 0xB7},
    {"scrolllock", 0x46}, {"pause", 0xC5},
    {"`", 0x29},
    {"1", 0x02}, {"2", 0x03}, {"3", 0x04}, {"4", 0x05}, {"5", 0x06}, {"6", 0x07}, {"7", 0x08},
    {"8", 0x09}, {"9", 0x0A}, {"0", 0x0B},
    {"-", 0x0C}, {"=", 0x0D}, {"backspace", 0x0E},
    {"insert", 0xD2}, {"home", 0xC7}, {"pageup", 0xC9}, {"pagedown", 0xD1},
    {"numlock", 0x45}, {"divide", 0xB5}, {"multiply", 0x37}, {"subtract", 0x4A}, {"add", 0x4E},
    {"decimal", 0x53},
    {"tab", 0x0F},
    {"q", 0x10}, {"w", 0x11}, {"e", 0x12}, {"r", 0x13}, {"t", 0x14}, {"y", 0x15}, {"u", 0x16},
    {"i", 0x17}, {"o", 0x18}, {"p", 0x19},
    {"[", 0x1A}, {"]", 0x1B}, {"\\", 0x2B},
    {"del", 0xD3}, {"delete", 0xD3}, {"end", 0xCF}, {"capslock", 0x3A},
    {"a", 0x1E}, {"s", 0x1F}, {"d", 0x20}, {"f", 0x21}, {"g", 0x22}, {"h", 0x23}, {"j", 0x24},
    {"k", 0x25}, {"l", 0x26},
    {";", 0x27}, {"'", 0x28},
    {"enter", 0x1C}, {"return", 0x1C}, {"shift", 0x2A}, {"shiftleft", 0x2A},
    {"z", 0x2C}, {"x", 0x2D}, {"c", 0x2E}, {"v", 0x2F}, {"b", 0x30}, {"n", 0x31}, {"m", 0x32},
    {",", 0x33}, {".", 0x34}, {"/", 0x35},
    {"shiftright", 0x36}, {"ctrl", 0x1D}, {"ctrlleft", 0x1D}, {"win", 0xDB}, {"winleft", 0xDB},
    {"alt", 0x38}, {"altleft", 0x38}, {" ", 0x39}, {"space", 0x39},
    {"altright", 0xB8}, {"winright", 0xDC}, {"apps", 0xDD}, {"ctrlright", 0x9D},
    {"up", dik_up}, {"left", dik_left}, {"down", dik_down}, {"right", dik_right},
}};

// The views point at string literals and the array is static, so the span handed out by
// `scan_code_key_names` stays valid for the whole program.
constexpr std::array<std::string_view, key_table.size()> key_names = [] {
    std::array<std::string_view, key_table.size()> names{};
    for (std::size_t i = 0; i < key_table.size(); ++i) names[i] = key_table[i].name;
    return names;
}();

// An empty result means "not an arrow". A layout code of 0 still counts as an arrow, because the
// optional holds a value.
std::optional<std::uint16_t> arrow_scan_code(std::uint16_t direct_input_code, const ArrowScanCodes& arrows) {
    switch (direct_input_code) {
        case dik_up: return arrows.up;
        case dik_left: return arrows.left;
        case dik_down: return arrows.down;
        case dik_right: return arrows.right;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<ScanCodeKey> find_scan_code_key(std::string_view name, const ArrowScanCodes& arrows) {
    for (const auto& entry : key_table) {
        if (entry.name != name) continue;
        // Must come before the extended test: 0xC8 for "up" is also above 0x80 and would otherwise
        // yield a fixed 0x48 without the arrow mark.
        if (const auto arrow = arrow_scan_code(entry.direct_input_code, arrows)) {
            return ScanCodeKey{*arrow, true, true};
        }
        // For example, "home" is 0xC7, which gives scan code 0x47 with the extended flag; "a" is
        // 0x1E and passes through unchanged below.
        if (entry.direct_input_code >= first_extended_code) {
            return ScanCodeKey{static_cast<std::uint16_t>(entry.direct_input_code - first_extended_code), true, false};
        }
        return ScanCodeKey{entry.direct_input_code, false, false};
    }
    return std::nullopt;
}

std::span<const std::string_view> scan_code_key_names() { return key_names; }

}  // namespace corvalo
