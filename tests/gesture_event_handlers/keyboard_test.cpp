#include "gesture_event_handlers/keyboard.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "core/errors.hpp"
#include "handler_fixture.hpp"

namespace corvalo {
namespace {

using recording::CharacterSent;
using recording::RecordedCall;
using recording::ScanCodeSent;
using recording::Slept;
using recording::SpecialKeySent;

constexpr auto down = KeyDirection::down;
constexpr auto up = KeyDirection::up;

class KeyboardOutput : public testing::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        // Members are built before SetUp runs, so calls made by the keyboard's constructor are
        // already recorded here and would precede the expected ones.
        platform.clear_calls();  // the arrow scan codes read at construction
    }

    Keyboard keyboard{platform, diagnostics};
};

TEST_F(KeyboardOutput, EveryTypedKeyIsReleasedRightAfterItsPress) {
    struct Case {
        KeyValue key;
        std::vector<RecordedCall> calls;
    };
    const std::vector<Case> cases = {
        {U'a', {CharacterSent{U'a', down}, CharacterSent{U'a', up}}},
        {U'A', {CharacterSent{U'A', down}, CharacterSent{U'A', up}}},
        {U'\u00e9', {CharacterSent{U'\u00e9', down}, CharacterSent{U'\u00e9', up}}},
        {SpecialKey::shift, {SpecialKeySent{SpecialKey::shift, down}, SpecialKeySent{SpecialKey::shift, up}}},
        {SpecialKey::enter, {SpecialKeySent{SpecialKey::enter, down}, SpecialKeySent{SpecialKey::enter, up}}},
    };
    for (const auto& [key, calls] : cases) {
        platform.clear_calls();
        keyboard.press(key);
        // The whole record is compared, so an extra call fails too: U'A' must go out as that
        // character, with no separate shift press around it.
        EXPECT_EQ(platform.calls(), calls);
    }
}

TEST_F(KeyboardOutput, ACombinationGoesDownInOrderAndUpInTheSameOrder) {
    keyboard.key_combination({SpecialKey::ctrl, U'c'});
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{SpecialKeySent{SpecialKey::ctrl, down},
                                                           CharacterSent{U'c', down},
                                                           SpecialKeySent{SpecialKey::ctrl, up},
                                                           CharacterSent{U'c', up}}));
    platform.clear_calls();
    // An empty combination is valid: it neither throws nor sends anything.
    keyboard.key_combination({});
    EXPECT_TRUE(platform.calls().empty());
}

TEST_F(KeyboardOutput, AKeyThatCannotGoDownReleasesTheKeysOfTheCombinationAlreadyDown) {
    // 0xD800 is a lone surrogate, not a character, so the third key fails after ctrl and alt went
    // down. Both are released in press order, U'x' is not attempted, and the error still reaches
    // the caller.
    EXPECT_THROW(keyboard.key_combination({SpecialKey::ctrl, SpecialKey::alt, char32_t{0xD800}, U'x'}), ValueError);
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{SpecialKeySent{SpecialKey::ctrl, down},
                                                           SpecialKeySent{SpecialKey::alt, down},
                                                           SpecialKeySent{SpecialKey::ctrl, up},
                                                           SpecialKeySent{SpecialKey::alt, up}}));
}

TEST_F(KeyboardOutput, KeyTextsMustBeOneCharacter) {
    EXPECT_EQ(key_value_of_text("q"), KeyValue(U'q'));
    EXPECT_EQ(key_value_of_text("\u00fc"), KeyValue(U'\u00fc'));
    // Empty text, two characters, and a byte that is not valid UTF-8.
    for (const auto* text : {"", "ab", "\xff"}) EXPECT_THROW(key_value_of_text(text), ValueError) << text;
}

TEST_F(KeyboardOutput, ArrowsGoThroughTheRegistryAsScanCodePresses) {
    start();
    struct Case {
        const char* function_name;
        std::uint16_t scan_code;
    };
    for (const auto& [function_name, scan_code] : {Case{"up_arrow_press", 0x48}, Case{"down_arrow_press", 0x50},
                                                   Case{"right_arrow_press", 0x4D}, Case{"left_arrow_press", 0x4B}}) {
        platform.clear_calls();
        function("Keyboard", function_name)({});
        EXPECT_EQ(platform.calls_of<ScanCodeSent>(),
                  (std::vector<ScanCodeSent>{{scan_code, true, down}, {scan_code, true, up}}))
            << function_name;
        // Just the total wait is fixed, not how many sleeps make it up; the tolerance absorbs
        // rounding in the sum.
        double waited = 0;
        for (const auto& wait : platform.calls_of<Slept>()) waited += wait.seconds;
        EXPECT_NEAR(waited, 0.3, 1e-9) << function_name;
    }
    // The lookup itself throws: press cannot be reached by name.
    EXPECT_THROW(function("Keyboard", "press"), RuntimeError);
}

TEST_F(KeyboardOutput, AnArrowRefusedAtTheCornerIsReportedAndTheRunGoesOn) {
    start();
    platform.set_cursor({0, 0});
    const auto up_arrow = function("Keyboard", "up_arrow_press");
    // The refusal shows in the diagnostics alone: no exception leaves the function and no scan
    // code is sent.
    EXPECT_NO_THROW(up_arrow({}));
    EXPECT_TRUE(platform.calls_of<ScanCodeSent>().empty());
    EXPECT_NE(diagnostics.str().find("up arrow was not pressed"), std::string::npos) << diagnostics.str();
}

TEST_F(KeyboardOutput, ThreadedKeysGoOutInCallOrderOnTheKeyboardsWorker) {
    std::optional<Keyboard> threaded(std::in_place, platform, diagnostics);
    platform.clear_calls();
    threaded->key_down("w");
    threaded->key_press("a");
    threaded->key_up("w");
    threaded.reset();  // runs the queued keys and joins the worker
    EXPECT_EQ(platform.calls_of<ScanCodeSent>(),
              (std::vector<ScanCodeSent>{{17, false, down}, {30, false, down}, {30, false, up}, {17, false, up}}));
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(KeyboardOutput, AThreadedKeyRefusedAtTheCornerIsReportedAndSendsNothing) {
    std::optional<Keyboard> threaded(std::in_place, platform, diagnostics);
    platform.clear_calls();
    platform.set_cursor({0, 0});
    threaded->key_down("w");
    threaded.reset();
    EXPECT_TRUE(platform.calls_of<ScanCodeSent>().empty());
    EXPECT_NE(diagnostics.str().find("Keyboard: key_down of \"w\" stopped"), std::string::npos) << diagnostics.str();
}

}  // namespace
}  // namespace corvalo
