/*
 * Checks how text becomes keyboard input: one UTF-8 character is decoded to its code point, and
 * special key names are mapped to keys and back. Bad text and bad code points raise ValueError,
 * while an unknown key name just yields no key.
 */
#include "platform/virtual_keyboard.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "platform/recording/recording_platform.hpp"

namespace corvalo {
namespace {

TEST(SingleCharacterTest, DecodesExactlyOneUtf8Character) {
    // The cases cover encodings of one, two, three and four bytes.
    const std::vector<std::pair<std::string, char32_t>> cases = {
        {"a", U'a'}, {"A", U'A'}, {" ", U' '}, {"\xC3\xA9", U'\u00E9'}, {"\xE2\x82\xAC", U'\u20AC'},
        {"\xF0\x9F\x98\x80", U'\U0001F600'},
    };
    for (const auto& [text, character] : cases) EXPECT_EQ(single_character(text), character) << text;
}

TEST(SingleCharacterTest, RefusesOtherTextsNamingThem) {
    // Besides empty and longer texts, these are malformed UTF-8: a lead byte alone, a continuation
    // byte alone, an overlong form, an encoded surrogate, a value above U+10FFFF and a byte that
    // UTF-8 does not use.
    const std::vector<std::string> refused = {
        "", "ab", "a\xC3\xA9", "\xC3", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF",
    };
    for (const auto& text : refused) {
        try {
            single_character(text);
            // Records the failure without leaving the test, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "accepted " << text;
        } catch (const ValueError& error) {
            EXPECT_NE(std::string(error.what()).find("\"" + text + "\""), std::string::npos) << error.what();
        }
    }
}

TEST(SpecialKeyTest, EveryNameOfTheTableNamesItsKey) {
    const std::vector<std::pair<std::string, SpecialKey>> names = {
        {"esc", SpecialKey::esc}, {"ctrl", SpecialKey::ctrl}, {"shift", SpecialKey::shift},
        {"alt", SpecialKey::alt}, {"windows", SpecialKey::windows}, {"enter", SpecialKey::enter},
        {"backspace", SpecialKey::backspace}, {"f1", SpecialKey::f1}, {"f2", SpecialKey::f2},
        {"f3", SpecialKey::f3}, {"f4", SpecialKey::f4}, {"f5", SpecialKey::f5}, {"f6", SpecialKey::f6},
        {"f7", SpecialKey::f7}, {"f8", SpecialKey::f8}, {"f9", SpecialKey::f9}, {"f10", SpecialKey::f10},
        {"f11", SpecialKey::f11}, {"f12", SpecialKey::f12}, {"print_screen", SpecialKey::print_screen},
        {"insert", SpecialKey::insert}, {"delete", SpecialKey::delete_key}, {"home", SpecialKey::home},
        {"end", SpecialKey::end}, {"page_up", SpecialKey::page_up}, {"page_down", SpecialKey::page_down},
    };
    for (const auto& [name, key] : names) {
        EXPECT_EQ(special_key_from_name(name), key) << name;
        // The way back must give the same spelling, so each key has one name here.
        EXPECT_EQ(special_key_name(key), name);
    }
    // "escape" and "del" are names for scan-code input but not in this table; the two sets of
    // names are separate.
    for (const std::string other : {"Esc", "escape", "f13", "", "page up", "del", "a"}) {
        EXPECT_FALSE(special_key_from_name(other)) << other;
    }
}

TEST(RecordingVirtualKeyboardTest, RefusesValuesThatAreNoCharacterAndRecordsNothing) {
    recording::RecordingPlatform platform;
    // 0xD800 is the first surrogate and 0x110000 is one past the last code point. Both are refused
    // before a call is recorded.
    EXPECT_THROW(platform.virtual_keyboard().send_character(0xD800, KeyDirection::down), ValueError);
    EXPECT_THROW(platform.virtual_keyboard().send_character(0x110000, KeyDirection::down), ValueError);
    EXPECT_TRUE(platform.calls().empty());
}

}  // namespace
}  // namespace corvalo
