/*
 * Checks that a key text is exactly one Unicode character and returns its code point. The decoder
 * reads one UTF-8 sequence and moves the index past it, and the caller then compares that index
 * with the text's length to detect leftovers.
 */
#include "platform/virtual_keyboard.hpp"

#include <optional>
#include <string>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// Decodes the UTF-8 sequence starting at `text[index]`, advancing `index`; none when malformed
// (bad lead or continuation byte, overlong form, surrogate, beyond U+10FFFF).
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    int continuation_count = 0;
    char32_t value = 0;
    // Lowest value that needs this sequence length; anything below it is an overlong form.
    char32_t smallest = 0;
    if (lead < 0x80) {
        ++index;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        continuation_count = 1;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        continuation_count = 2;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        continuation_count = 3;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    // Rejects a sequence cut off by the end of the text before its continuation bytes are read.
    if (index + continuation_count >= text.size()) return std::nullopt;
    for (int i = 1; i <= continuation_count; ++i) {
        const auto byte = static_cast<unsigned char>(text[index + i]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        // Each byte adds six bits: C3 A9 starts with 3, then (3 << 6) | 0x29 gives U+00E9.
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < smallest || !is_unicode_scalar_value(value)) return std::nullopt;
    index += continuation_count + 1;
    return value;
}

}  // namespace

bool is_unicode_scalar_value(char32_t character) {
    return character <= 0x10FFFF && (character < 0xD800 || character > 0xDFFF);
}

char32_t single_character(std::string_view text) {
    const auto refuse = [&]() {
        return ValueError("A key text must be exactly one character: \"" + std::string(text) + "\"");
    };
    // Must precede decoding, which reads the first byte unconditionally.
    if (text.empty()) throw refuse();
    std::size_t index = 0;
    const auto character = decode_utf8(text, index);
    // A letter followed by a combining accent is two code points and is refused.
    if (!character || index != text.size()) throw refuse();
    return *character;
}

}  // namespace corvalo
