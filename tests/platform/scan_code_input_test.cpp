/*
 * Pins down the exact device calls that ScanCodeInput makes for keys, clicks and cursor moves.
 * Each test drives the input on a recording platform and compares scan codes, waits and cursor
 * reads in order. The cursor reads serve the fail-safe: a cursor at (0, 0) raises FailSafeError,
 * before anything is sent for presses, clicks and moves, but after the scan code for a key up.
 * Arrow codes come from the keyboard layout, and Num Lock decides whether they get a prefix.
 */
#include "platform/scan_code_input.hpp"

#include <gtest/gtest.h>

#include <set>

#include "platform/recording/recording_platform.hpp"
#include "platform/scan_code_keys.hpp"

namespace corvalo {
namespace {

using recording::ArrowScanCodesRead;
using recording::ClickSent;
using recording::CursorMoved;
using recording::CursorRead;
using recording::NumLockRead;
using recording::RecordedCall;
using recording::RecordingPlatform;
using recording::ScanCodeSent;
using recording::Slept;

constexpr auto down = KeyDirection::down;
constexpr auto up = KeyDirection::up;

class ScanCodeInputTest : public ::testing::Test {
protected:
    // Constructing the input already reads the arrow scan codes, and this body runs after both
    // members exist, so clearing here lets each test start from an empty list.
    ScanCodeInputTest() { platform.clear_calls(); }

    std::vector<ScanCodeSent> sent() const { return platform.calls_of<ScanCodeSent>(); }

    // Must stay declared before input, which is constructed from it.
    RecordingPlatform platform;
    ScanCodeInput input{platform};
};

struct KeyCase {
    std::string name;
    ScanCodeSent expected_down;
};

TEST_F(ScanCodeInputTest, EachNameSendsItsScanCodeWithTheExtendedFlagOfExtendedKeys) {
    // Aliases such as "del" and "delete" must give the same code. The flag is what marks an
    // extended key, so a right-hand key like "altright" is listed with its code and true.
    const std::vector<KeyCase> cases = {
        {"a", {30, false, down}},        {"z", {44, false, down}},         {"1", {2, false, down}},
        {"0", {11, false, down}},        {"esc", {1, false, down}},        {"escape", {1, false, down}},
        {"enter", {28, false, down}},    {"return", {28, false, down}},    {" ", {57, false, down}},
        {"space", {57, false, down}},    {"backspace", {14, false, down}}, {"tab", {15, false, down}},
        {"shift", {42, false, down}},    {"shiftright", {54, false, down}}, {"ctrl", {29, false, down}},
        {"alt", {56, false, down}},      {"f1", {59, false, down}},        {"f10", {68, false, down}},
        {"f11", {87, false, down}},      {"f12", {88, false, down}},       {"numlock", {69, false, down}},
        {"multiply", {55, false, down}}, {"capslock", {58, false, down}},  {"\\", {43, false, down}},
        {"'", {40, false, down}},        {"`", {41, false, down}},         {"insert", {0x52, true, down}},
        {"home", {0x47, true, down}},    {"pageup", {0x49, true, down}},   {"pagedown", {0x51, true, down}},
        {"end", {0x4F, true, down}},     {"del", {0x53, true, down}},      {"delete", {0x53, true, down}},
        {"divide", {0x35, true, down}},  {"win", {0x5B, true, down}},      {"winright", {0x5C, true, down}},
        {"apps", {0x5D, true, down}},    {"altright", {0x38, true, down}}, {"ctrlright", {0x1D, true, down}},
        {"prtsc", {0x37, true, down}},   {"printscreen", {0x37, true, down}}, {"pause", {0x45, true, down}},
        {"up", {0x48, true, down}},      {"left", {0x4B, true, down}},     {"down", {0x50, true, down}},
        {"right", {0x4D, true, down}},
    };
    for (const auto& key : cases) {
        // Without this, the codes of earlier names would pile up and the comparison with a single
        // code would fail.
        platform.clear_calls();
        input.key_down(key.name);
        EXPECT_EQ(sent(), std::vector<ScanCodeSent>{key.expected_down}) << key.name;
    }
}

TEST_F(ScanCodeInputTest, TheTableHasOneHundredAndFourUniqueNamesThatAllSendSomething) {
    const auto names = scan_code_key_names();
    EXPECT_EQ(names.size(), 104u);
    // The set drops duplicates, so equal sizes prove that the names are unique.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    for (const auto name : names) {
        // The arrow codes are passed in because they depend on the layout and are not fixed in the
        // table.
        EXPECT_TRUE(find_scan_code_key(name, {0x48, 0x4B, 0x50, 0x4D})) << name;
    }
}

TEST_F(ScanCodeInputTest, UnknownNamesSendNothingButStillWait) {
    // key_down and key_up match names exactly: neither case nor a trailing space is forgiven.
    for (const std::string name : {"A", "Up", "f13", "", "ENTER", "shift "}) {
        platform.clear_calls();
        input.key_down(name);
        input.key_up(name);
        // Each of the two calls still makes its fail-safe read and its 0.1 wait, so timing does
        // not depend on whether the name is known.
        EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{CursorRead{}, Slept{0.1}, CursorRead{}, Slept{0.1}}))
            << name;
    }
}

TEST_F(ScanCodeInputTest, AKeyPressHoldsTheKeyForOneWaitAndEndsWithTwoMore) {
    input.key_press("a");
    // A key down and a key up each account for one cursor read, one scan code and a 0.1 wait. The
    // press adds two reads in front and the waits of 0 and 0.1 at the end.
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{CursorRead{}, CursorRead{}, CursorRead{},
                                                           ScanCodeSent{30, false, down}, Slept{0.1}, CursorRead{},
                                                           ScanCodeSent{30, false, up}, Slept{0.1}, Slept{0},
                                                           Slept{0.1}}));
}

TEST_F(ScanCodeInputTest, KeyPressLowerCasesLongNamesOnly) {
    // "Up" and "INSERT" are lowered and found, while the single character "A" is left as it is,
    // matches no name and sends nothing.
    input.key_press("Up");
    input.key_press("INSERT");
    input.key_press("A");
    EXPECT_EQ(sent(), (std::vector<ScanCodeSent>{{0x48, true, down}, {0x48, true, up}, {0x52, true, down},
                                                 {0x52, true, up}}));
}

TEST_F(ScanCodeInputTest, WithNumLockOnAnArrowIsWrappedInTheE0PrefixInOrder) {
    platform.set_num_lock(true);
    input.key_press("up");
    // The prefix encloses the arrow: 0xE0 goes down before it and up after it. Num Lock is read
    // separately for the down and the up.
    EXPECT_EQ(platform.calls(),
              (std::vector<RecordedCall>{CursorRead{}, CursorRead{}, CursorRead{}, NumLockRead{},
                                         ScanCodeSent{0xE0, false, down}, ScanCodeSent{0x48, true, down}, Slept{0.1},
                                         CursorRead{}, NumLockRead{}, ScanCodeSent{0x48, true, up},
                                         ScanCodeSent{0xE0, false, up}, Slept{0.1}, Slept{0}, Slept{0.1}}));
}

TEST_F(ScanCodeInputTest, OtherExtendedKeysGetNoPrefixAndNeedNoNumLockReading) {
    platform.set_num_lock(true);
    for (const std::string name : {"insert", "home", "divide", "a"}) input.key_press(name);
    // Num Lock matters for the arrows alone, so other keys, extended or not, skip the reading.
    EXPECT_TRUE(platform.calls_of<NumLockRead>().empty());
    for (const auto& code : sent()) EXPECT_NE(code.scan_code, 0xE0);
}

TEST_F(ScanCodeInputTest, ArrowScanCodesComeFromTheKeyboardLayoutOnceAtConstruction) {
    platform.set_arrow_scan_codes({0x61, 0x62, 0x63, 0x64});
    // A second input is needed because the fixture's own one read its arrow codes before the
    // layout was changed.
    ScanCodeInput layout_input(platform);
    for (const std::string name : {"up", "left", "down", "right", "up"}) layout_input.key_down(name);
    EXPECT_EQ(sent(), (std::vector<ScanCodeSent>{{0x61, true, down}, {0x62, true, down}, {0x63, true, down},
                                                 {0x64, true, down}, {0x61, true, down}}));
    // The fixture cleared its own reading, so this counts the new input's construction, and five
    // key downs add no further reading.
    EXPECT_EQ(platform.calls_of<ArrowScanCodesRead>().size(), 1u);
}

TEST_F(ScanCodeInputTest, AtTheTopLeftCornerNothingIsSentAndNothingWaits) {
    platform.set_cursor({0, 0});
    EXPECT_THROW(input.key_press("a"), FailSafeError);
    EXPECT_THROW(input.key_down("a"), FailSafeError);
    EXPECT_THROW(input.click(MouseButton::right), FailSafeError);
    EXPECT_THROW(input.move_to({10, 10}), FailSafeError);
    // The check comes before sending and waiting, so the four refused calls leave nothing but
    // cursor reads.
    for (const auto& call : platform.calls()) EXPECT_TRUE(std::holds_alternative<CursorRead>(call)) << call;
}

TEST_F(ScanCodeInputTest, AKeyUpIsAlwaysSentAndTheStopReportedAfterIt) {
    platform.set_num_lock(true);
    platform.set_cursor({0, 0});
    EXPECT_THROW(input.key_up("left"), FailSafeError);
    // Holding back the release would leave the key down on the desktop, so the codes go out first
    // and the error follows. The closing wait is skipped.
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{CursorRead{}, NumLockRead{}, ScanCodeSent{0x4B, true, up},
                                                           ScanCodeSent{0xE0, false, up}}));
}

TEST_F(ScanCodeInputTest, ACursorReachingTheCornerDuringAPressStillLetsTheKeyUp) {
    // The first three reads come before the key down and the fourth belongs to the key up, so the
    // corner is noticed while the key is held.
    platform.script_cursor_positions({{5, 5}, {5, 5}, {5, 5}, {0, 0}});
    EXPECT_THROW(input.key_press("w"), FailSafeError);
    EXPECT_EQ(sent(), (std::vector<ScanCodeSent>{{17, false, down}, {17, false, up}}));
    // This is the wait after the key down; the error cuts off the ones that would follow the
    // release.
    EXPECT_EQ(platform.calls_of<Slept>().size(), 1u);
}

TEST_F(ScanCodeInputTest, ACursorReachingTheCornerBeforeTheKeyDownSendsNothing) {
    // Puts the corner at each of the three reads before the key down in turn; with corner_read 2
    // the script is (5, 5), (5, 5), (0, 0).
    for (std::size_t corner_read = 0; corner_read < 3; ++corner_read) {
        std::vector<PixelPoint> positions(corner_read, PixelPoint{5, 5});
        positions.push_back({0, 0});
        platform.clear_calls();
        platform.script_cursor_positions(positions);
        EXPECT_THROW(input.key_press("w"), FailSafeError) << corner_read;
        EXPECT_TRUE(sent().empty()) << corner_read;
        platform.set_cursor({5, 5});
    }
}

TEST_F(ScanCodeInputTest, AClickIsOneInputWithBothFlagsFollowedByTwoWaits) {
    input.click(MouseButton::left);
    // Press and release are a single record, so no other call can come between them.
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{CursorRead{}, CursorRead{}, ClickSent{MouseButton::left},
                                                           Slept{0}, Slept{0.1}}));
}

TEST_F(ScanCodeInputTest, MoveToIsOneSyntheticMovementFollowedByAWait) {
    // A negative x is valid, as a monitor may lie to the left of the main one, and must pass
    // through unchanged.
    input.move_to({-300, 40});
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{CursorRead{}, CursorMoved{{-300, 40}}, Slept{0.1}}));
    EXPECT_EQ(platform.current_cursor(), (PixelPoint{-300, 40}));
}

}  // namespace
}  // namespace corvalo
