#pragma once
// Virtual-key keyboard through SendInput: special keys by virtual key, characters by the layout's
// key (VkKeyScan) or as Unicode input.

#include "platform/virtual_keyboard.hpp"

namespace corvalo::windows {

class WindowsVirtualKeyboard : public VirtualKeyboard {
public:
    void send_special_key(SpecialKey key, KeyDirection direction) override;
    void send_character(char32_t character, KeyDirection direction) override;
};

}  // namespace corvalo::windows
