#pragma once
// The named special keys of the virtual-key keyboard and their names.

#include <optional>
#include <string_view>

namespace corvalo {

enum class SpecialKey {
    esc, ctrl, shift, alt, windows, enter, backspace,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    print_screen, insert, delete_key, home, end, page_up, page_down,
};

// The key called `name` ("esc", "ctrl", "shift", "alt", "windows", "enter", "backspace", "f1" to
// "f12", "print_screen", "insert", "delete", "home", "end", "page_up", "page_down"); none for any
// other text. Names are compared exactly.
std::optional<SpecialKey> special_key_from_name(std::string_view name);

// The name `special_key_from_name` accepts for `key`.
std::string_view special_key_name(SpecialKey key);

}  // namespace corvalo
