/*
 * Types special keys through a fixed table and characters by the cheapest route that works: a
 * plain key of the current layout if one types the character unmodified, Unicode input otherwise.
 * Both routes build their records with key_input. No key state is kept, so the caller pairs each
 * press with a release.
 */
#include "platform/windows/windows_virtual_keyboard.hpp"

#include <string>
#include <vector>

#include "core/errors.hpp"
#include "platform/windows/windows_api.hpp"

namespace corvalo::windows {
namespace {

struct VirtualKey {
    WORD code;
    bool extended;
};

// The second value marks extended keys. The navigation keys share their scan codes with the
// numeric pad, and the extended flag is what tells the two apart: without it Home would look like
// the pad's 7.
VirtualKey virtual_key_for(SpecialKey key) {
    switch (key) {
        case SpecialKey::esc: return {VK_ESCAPE, false};
        case SpecialKey::ctrl: return {VK_CONTROL, false};
        case SpecialKey::shift: return {VK_LSHIFT, false};
        case SpecialKey::alt: return {VK_MENU, false};
        case SpecialKey::windows: return {VK_LWIN, false};
        case SpecialKey::enter: return {VK_RETURN, false};
        case SpecialKey::backspace: return {VK_BACK, false};
        case SpecialKey::f1: return {VK_F1, false};
        case SpecialKey::f2: return {VK_F2, false};
        case SpecialKey::f3: return {VK_F3, false};
        case SpecialKey::f4: return {VK_F4, false};
        case SpecialKey::f5: return {VK_F5, false};
        case SpecialKey::f6: return {VK_F6, false};
        case SpecialKey::f7: return {VK_F7, false};
        case SpecialKey::f8: return {VK_F8, false};
        case SpecialKey::f9: return {VK_F9, false};
        case SpecialKey::f10: return {VK_F10, false};
        case SpecialKey::f11: return {VK_F11, false};
        case SpecialKey::f12: return {VK_F12, false};
        case SpecialKey::print_screen: return {VK_SNAPSHOT, true};
        case SpecialKey::insert: return {VK_INSERT, true};
        case SpecialKey::delete_key: return {VK_DELETE, true};
        case SpecialKey::home: return {VK_HOME, true};
        case SpecialKey::end: return {VK_END, true};
        case SpecialKey::page_up: return {VK_PRIOR, true};
        case SpecialKey::page_down: return {VK_NEXT, true};
    }
    // Reached only for a value outside the enumerators listed above.
    return {0, false};
}

DWORD direction_flag(KeyDirection direction) { return direction == KeyDirection::up ? KEYEVENTF_KEYUP : 0; }

INPUT key_input(WORD virtual_key, WORD scan_code, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.wScan = scan_code;
    input.ki.dwFlags = flags;
    return input;
}

// Gives 0 when the layout has no scan code for the key. The scan code travels beside the virtual
// key for programs that read it.
WORD scan_code_of(WORD virtual_key) { return static_cast<WORD>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC)); }

// The layout's key for a character it types without modifier; none (0) otherwise.
WORD unshifted_virtual_key(char32_t character) {
    // VkKeyScanW takes one UTF-16 unit, so a character beyond 0xFFFF cannot be asked for.
    if (character > 0xFFFF) return 0;
    const SHORT key = VkKeyScanW(static_cast<wchar_t>(character));
    // The high byte holds the modifiers needed. On a US layout 'a' gives 0x0041, hence key 0x41,
    // while 'A' gives 0x0141, whose shift state 1 sends it to Unicode input. A character without a
    // key gives -1, whose high byte 0xFF is likewise not zero.
    const int shift_state = (key >> 8) & 0xFF;
    return shift_state == 0 ? static_cast<WORD>(key & 0xFF) : 0;
}

std::vector<wchar_t> utf16_units(char32_t character) {
    if (character <= 0xFFFF) return {static_cast<wchar_t>(character)};
    // Characters past 0xFFFF become a surrogate pair. For U+1F600 the offset is 0xF600: its upper
    // bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
    const char32_t offset = character - 0x10000;
    return {static_cast<wchar_t>(0xD800 + (offset >> 10)), static_cast<wchar_t>(0xDC00 + (offset & 0x3FF))};
}

}  // namespace

void WindowsVirtualKeyboard::send_special_key(SpecialKey key, KeyDirection direction) {
    const VirtualKey virtual_key = virtual_key_for(key);
    const DWORD flags = (virtual_key.extended ? KEYEVENTF_EXTENDEDKEY : 0) | direction_flag(direction);
    send_input(key_input(virtual_key.code, scan_code_of(virtual_key.code), flags));
}

void WindowsVirtualKeyboard::send_character(char32_t character, KeyDirection direction) {
    // Checked before any conversion, since the surrogate arithmetic holds only up to 0x10FFFF.
    if (!is_unicode_scalar_value(character)) {
        throw ValueError("Not a Unicode character: " + std::to_string(static_cast<unsigned long>(character)));
    }
    if (const WORD virtual_key = unshifted_virtual_key(character)) {
        send_input(key_input(virtual_key, scan_code_of(virtual_key), direction_flag(direction)));
        return;
    }
    std::vector<INPUT> inputs;
    for (const wchar_t unit : utf16_units(character)) {
        // With KEYEVENTF_UNICODE the virtual key must be 0 and the scan code field carries the
        // UTF-16 unit.
        inputs.push_back(key_input(0, static_cast<WORD>(unit), KEYEVENTF_UNICODE | direction_flag(direction)));
    }
    // A single call keeps both halves of a surrogate pair together; other input cannot slip in
    // between them.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace corvalo::windows
