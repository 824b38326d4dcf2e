/*
 * Checks upper_case and lower_case on UTF-8 text, including letters outside ASCII, and that
 * converting leaves the locale settings alone.
 */
#include "tools/letter_case.hpp"

#include <gtest/gtest.h>

#include <locale.h>

#include <clocale>
#include <string>
#include <utility>
#include <vector>

namespace corvalo {
namespace {

TEST(UpperCase, MapsEveryLetterWithAOneCharacterUpperCaseAndLeavesTheRest) {
    // A letter whose capital form is longer than one character stays, so "straße" gives "STRAßE".
    // Invalid UTF-8 returns whole: in "a\xc3" even the valid "a" is not raised.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"q", "Q"},   {"Q", "Q"},     {"ä", "Ä"},      {"é", "É"},      {"ÿ", "Ÿ"},  {"ω", "Ω"},
        {"ж", "Ж"},   {"ǆ", "Ǆ"},     {"ß", "ß"},      {"1", "1"},      {"@", "@"},  {"€", "€"},
        {"", ""},     {"abc", "ABC"}, {"straße", "STRAßE"}, {"\xff", "\xff"}, {"a\xc3", "a\xc3"},
    };
    for (const auto& [text, upper] : cases) EXPECT_EQ(upper_case(text), upper) << text;
}

TEST(LowerCase, MapsEveryLetterWithAOneCharacterLowerCaseAndLeavesTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Q", "q"}, {"q", "q"}, {"Ä", "ä"}, {"Ω", "ω"}, {"ABC", "abc"}, {"1@", "1@"}, {"", ""}, {"\xff", "\xff"},
    };
    for (const auto& [text, lower] : cases) EXPECT_EQ(lower_case(text), lower) << text;
}

TEST(UpperCase, LeavesTheProcessAndThreadLocalesAsTheyAre) {
    // A null argument only queries the locale. The result is copied because a later setlocale call
    // may overwrite its buffer. Likewise, uselocale with a zero value reports without changing
    // anything.
    const std::string process_locale = std::setlocale(LC_ALL, nullptr);
    const locale_t thread_locale = uselocale(locale_t{});
    upper_case("ä");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), process_locale);
    EXPECT_EQ(uselocale(locale_t{}), thread_locale);
}

}  // namespace
}  // namespace corvalo
