#pragma once
// Virtual-key keyboard on X11: special keys and characters go out as keysyms through X11Keys.

#include "platform/virtual_keyboard.hpp"
#include "platform/x11/x11_keys.hpp"

namespace corvalo::x11 {

class X11VirtualKeyboard : public VirtualKeyboard {
public:
    explicit X11VirtualKeyboard(X11Keys& keys) : keys_(keys) {}
    void send_special_key(SpecialKey key, KeyDirection direction) override;
    void send_character(char32_t character, KeyDirection direction) override;

private:
    X11Keys& keys_;
};

// The keysym of a special key, and of a character (Latin-1 keysyms where X has them, else the
// Unicode keysym).
unsigned long keysym_for(SpecialKey key);
unsigned long keysym_for(char32_t character);

}  // namespace corvalo::x11
