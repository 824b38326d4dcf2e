/*
 * Defines the values in which platform calls are kept: a small struct for each operation, holding
 * its arguments, gathered in the variant RecordedCall. The defaulted equality of the structs makes
 * the variant comparable too, so a whole list of calls can be checked against an expected one in a
 * single comparison. The variant's type tells operations apart, even those without arguments. Text
 * for both the variant and a single struct comes from describe.
 */
#pragma once
// The calls a recording platform keeps, one type per platform operation.

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/input_types.hpp"
#include "platform/monitors.hpp"
#include "platform/pointer.hpp"
#include "platform/special_key.hpp"
#include "platform/touch_injection.hpp"

namespace corvalo::recording {

// Pointer
struct CursorRead {
    // With no members to compare, two of these are always equal.
    bool operator==(const CursorRead&) const = default;
};
struct CursorSet {
    PixelPoint position;
    bool operator==(const CursorSet&) const = default;
};
// Press and release share this type and differ only in direction, so selecting by type yields
// both.
struct ButtonSent {
    MouseButton button = MouseButton::left;
    KeyDirection direction = KeyDirection::down;
    bool operator==(const ButtonSent&) const = default;
};
struct WheelTurned {
    // The amount as requested, not rounded to whole notches: half a notch is kept as 60.
    int wheel_units = 0;
    WheelUse use = WheelUse::scroll;
    bool operator==(const WheelTurned&) const = default;
};

// Virtual-key keyboard
struct SpecialKeySent {
    SpecialKey key = SpecialKey::esc;
    KeyDirection direction = KeyDirection::down;
    bool operator==(const SpecialKeySent&) const = default;
};
struct CharacterSent {
    // One char32_t holds any code point, so a character beyond U+FFFF is a single record, not a
    // surrogate pair.
    char32_t character = 0;
    KeyDirection direction = KeyDirection::down;
    bool operator==(const CharacterSent&) const = default;
};

// Scan-code device
struct ScanCodeSent {
    std::uint16_t scan_code = 0;
    bool extended = false;
    KeyDirection direction = KeyDirection::down;
    bool operator==(const ScanCodeSent&) const = default;
};
// One record stands for the whole click, unlike the down and up records of ButtonSent.
struct ClickSent {
    MouseButton button = MouseButton::left;
    bool operator==(const ClickSent&) const = default;
};
// Holds the same data as CursorSet but is a separate alternative, so within a RecordedCall the two
// never compare equal even at the same position.
struct CursorMoved {
    PixelPoint position;
    bool operator==(const CursorMoved&) const = default;
};
struct NumLockRead {
    bool operator==(const NumLockRead&) const = default;
};
struct ArrowScanCodesRead {
    bool operator==(const ArrowScanCodesRead&) const = default;
};

// Touch injection
struct TouchInitialized {
    std::uint32_t max_count = 0;
    std::uint32_t feedback_mode = 0;
    bool operator==(const TouchInitialized&) const = default;
};
struct TouchInjected {
    // Owns its contacts, because the record outlives the call that supplied them. Equality
    // compares them in order, so the same contacts in another order are a different call.
    std::vector<PointerTouchInfo> contacts;
    bool operator==(const TouchInjected&) const = default;
};

// Monitors, DPI, browser, window, sleeper
struct WorkAreasRead {
    bool operator==(const WorkAreasRead&) const = default;
};
struct DpiAwareSet {
    bool operator==(const DpiAwareSet&) const = default;
};
struct WebAddressOpened {
    std::string address;
    bool operator==(const WebAddressOpened&) const = default;
};
struct WindowKeptOnTop {
    std::string window_name;
    bool operator==(const WindowKeptOnTop&) const = default;
};
struct Slept {
    // Compared exactly, without tolerance: a wait computed as 0.1 + 0.2 does not equal one written
    // as 0.3.
    double seconds = 0;
    bool operator==(const Slept&) const = default;
};

using RecordedCall = std::variant<CursorRead, CursorSet, ButtonSent, WheelTurned, SpecialKeySent, CharacterSent,
                                  ScanCodeSent, ClickSent, CursorMoved, NumLockRead, ArrowScanCodesRead,
                                  TouchInitialized, TouchInjected, WorkAreasRead, DpiAwareSet, WebAddressOpened,
                                  WindowKeptOnTop, Slept>;

// One line per call, for readable test failures.
std::string describe(const RecordedCall& call);

// Tells whether Call is exactly one of the variant's types. The specialisation unpacks the list
// and joins the comparisons with ||: for RecordedCall, ClickSent gives true and PixelPoint false.
template <class Call, class Variant>
struct is_alternative_of;
template <class Call, class... Alternatives>
struct is_alternative_of<Call, std::variant<Alternatives...>>
    : std::bool_constant<(std::is_same_v<Call, Alternatives> || ...)> {};

std::ostream& operator<<(std::ostream& out, const RecordedCall& call);

// Prints a single call struct the same way as the variant. The constraint keeps this template from
// competing for every other streamed type; RecordedCall itself is not one of its own alternatives,
// so it goes to the overload above.
template <class Call>
    requires is_alternative_of<Call, RecordedCall>::value
std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << describe(RecordedCall(call));
}

}  // namespace corvalo::recording
