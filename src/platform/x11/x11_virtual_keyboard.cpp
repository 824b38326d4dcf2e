/*
 * Translates special keys and characters into X keysyms and passes each, with its direction, to
 * X11Keys. The two keysym_for overloads do the translation and keep no state, so a press and its
 * release get the same keysym.
 */
#include "platform/x11/x11_virtual_keyboard.hpp"

#include <X11/keysym.h>

#include <string>

#include "core/errors.hpp"

namespace corvalo::x11 {
namespace {

// X gives a character without a keysym of its own the number 0x01000000 plus its code point:
// U+20AC becomes 0x010020AC.
constexpr unsigned long unicode_keysym_offset = 0x01000000;

}  // namespace

unsigned long keysym_for(SpecialKey key) {
    switch (key) {
        case SpecialKey::esc: return XK_Escape;
        case SpecialKey::ctrl: return XK_Control_L;
        case SpecialKey::shift: return XK_Shift_L;
        case SpecialKey::alt: return XK_Alt_L;
        case SpecialKey::windows: return XK_Super_L;
        case SpecialKey::enter: return XK_Return;
        case SpecialKey::backspace: return XK_BackSpace;
        case SpecialKey::f1: return XK_F1;
        case SpecialKey::f2: return XK_F2;
        case SpecialKey::f3: return XK_F3;
        case SpecialKey::f4: return XK_F4;
        case SpecialKey::f5: return XK_F5;
        case SpecialKey::f6: return XK_F6;
        case SpecialKey::f7: return XK_F7;
        case SpecialKey::f8: return XK_F8;
        case SpecialKey::f9: return XK_F9;
        case SpecialKey::f10: return XK_F10;
        case SpecialKey::f11: return XK_F11;
        case SpecialKey::f12: return XK_F12;
        case SpecialKey::print_screen: return XK_Print;
        case SpecialKey::insert: return XK_Insert;
        case SpecialKey::delete_key: return XK_Delete;
        case SpecialKey::home: return XK_Home;
        case SpecialKey::end: return XK_End;
        case SpecialKey::page_up: return XK_Page_Up;
        case SpecialKey::page_down: return XK_Page_Down;
    }
    // Reached only by a value outside the cases above. Leaving out a default label lets the
    // compiler warn when a new enumerator has no case.
    return XK_VoidSymbol;
}

unsigned long keysym_for(char32_t character) {
    // Latin-1 keysyms equal their code points, so U+00E9 stays 0xE9. The range 0x7F to 0x9F
    // between the two blocks holds control codes, which have no such keysyms.
    const bool latin1_keysym = (character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF);
    return latin1_keysym ? character : unicode_keysym_offset + character;
}

void X11VirtualKeyboard::send_special_key(SpecialKey key, KeyDirection direction) {
    keys_.send_keysym(keysym_for(key), direction);
}

void X11VirtualKeyboard::send_character(char32_t character, KeyDirection direction) {
    // Checked before anything is sent. The message gives the code in decimal, so a refused 0xD800
    // reads 55296.
    if (!is_unicode_scalar_value(character)) {
        throw ValueError("Not a Unicode character: " + std::to_string(static_cast<std::uint32_t>(character)));
    }
    keys_.send_keysym(keysym_for(character), direction);
}

}  // namespace corvalo::x11
