/*
 * Translates between special keys and their names in both directions by searching one shared
 * table, so a name produced from a key is accepted back as that same key.
 */
#include "platform/special_key.hpp"

#include <array>
#include <utility>

namespace corvalo {
namespace {

// Keys and names are each unique here, which keeps the two lookups inverse to each other. A new
// enumerator needs a row and a larger array size.
constexpr std::array<std::pair<SpecialKey, std::string_view>, 26> special_key_names{{
    {SpecialKey::esc, "esc"},
    {SpecialKey::ctrl, "ctrl"},
    {SpecialKey::shift, "shift"},
    {SpecialKey::alt, "alt"},
    {SpecialKey::windows, "windows"},
    {SpecialKey::enter, "enter"},
    {SpecialKey::backspace, "backspace"},
    {SpecialKey::f1, "f1"},
    {SpecialKey::f2, "f2"},
    {SpecialKey::f3, "f3"},
    {SpecialKey::f4, "f4"},
    {SpecialKey::f5, "f5"},
    {SpecialKey::f6, "f6"},
    {SpecialKey::f7, "f7"},
    {SpecialKey::f8, "f8"},
    {SpecialKey::f9, "f9"},
    {SpecialKey::f10, "f10"},
    {SpecialKey::f11, "f11"},
    {SpecialKey::f12, "f12"},
    {SpecialKey::print_screen, "print_screen"},
    {SpecialKey::insert, "insert"},
    {SpecialKey::delete_key, "delete"},
    {SpecialKey::home, "home"},
    {SpecialKey::end, "end"},
    {SpecialKey::page_up, "page_up"},
    {SpecialKey::page_down, "page_down"},
}};

}  // namespace

std::optional<SpecialKey> special_key_from_name(std::string_view name) {
    for (const auto& [key, key_name] : special_key_names) {
        if (key_name == name) return key;
    }
    return std::nullopt;
}

std::string_view special_key_name(SpecialKey key) {
    for (const auto& [candidate, key_name] : special_key_names) {
        if (candidate == key) return key_name;
    }
    // Reached for a value without a row, such as an integer cast to the enum; the caller gets an
    // empty name, not an exception.
    return {};
}

}  // namespace corvalo
