#pragma once
// Virtual-key keyboard input: named special keys and single characters, one input per call.

#include <string_view>

#include "platform/input_types.hpp"
#include "platform/special_key.hpp"

namespace corvalo {

class VirtualKeyboard {
public:
    virtual ~VirtualKeyboard() = default;

    // One key-down or key-up of `key`: its virtual key, the scan code the layout gives it, and the
    // extended-key flag for print screen, insert, delete, home, end, page up and page down.
    virtual void send_special_key(SpecialKey key, KeyDirection direction) = 0;
    // One key-down or key-up typing the Unicode code point `character`: the layout's own key when
    // it types the character without modifier, otherwise an input that carries the character
    // itself. Throws ValueError for a value that is not a Unicode scalar value.
    virtual void send_character(char32_t character, KeyDirection direction) = 0;
};

// The one character of the UTF-8 text `text`. Throws ValueError, naming the text, when it holds
// no character, more than one, or is not valid UTF-8.
char32_t single_character(std::string_view text);

// Whether `character` is a Unicode scalar value (at most U+10FFFF and not a surrogate).
bool is_unicode_scalar_value(char32_t character);

}  // namespace corvalo
