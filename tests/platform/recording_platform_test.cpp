/*
 * Checks the platform that records calls instead of acting on a desktop. Calls made through its
 * device accessors go into one shared list, which calls() returns in order and calls_of() filters
 * by record type. The answers it gives, such as cursor positions, touch results and monitors, are
 * preset through its script and set methods, so a test prepares the answers, drives the devices
 * and then compares the list.
 */
#include "platform/recording/recording_platform.hpp"

#include <gtest/gtest.h>

namespace corvalo::recording {
namespace {

TEST(RecordingPlatformTest, RecordsEveryCallInOrder) {
    RecordingPlatform platform;
    platform.pointer().set_cursor_position({3, 4});
    platform.pointer().press_button(MouseButton::right);
    platform.pointer().turn_wheel(-60, WheelUse::zoom);
    platform.virtual_keyboard().send_special_key(SpecialKey::ctrl, KeyDirection::down);
    platform.virtual_keyboard().send_character(U'c', KeyDirection::up);
    platform.dpi_awareness().set_process_dpi_aware();
    platform.window_on_top().keep_on_top("view");
    platform.sleeper().sleep_for(0.25);
    // The returned areas are dropped on purpose: reading the monitors must leave a record too.
    platform.monitors().work_areas();
    EXPECT_EQ(platform.calls(),
              (std::vector<RecordedCall>{CursorSet{{3, 4}}, ButtonSent{MouseButton::right, KeyDirection::down},
                                         WheelTurned{-60, WheelUse::zoom}, SpecialKeySent{SpecialKey::ctrl, KeyDirection::down},
                                         CharacterSent{U'c', KeyDirection::up}, DpiAwareSet{},
                                         WindowKeptOnTop{"view"}, Slept{0.25}, WorkAreasRead{}}));
    EXPECT_EQ(platform.calls_of<WheelTurned>(), (std::vector<WheelTurned>{{-60, WheelUse::zoom}}));
    platform.clear_calls();
    EXPECT_TRUE(platform.calls().empty());
}

TEST(RecordingPlatformTest, CursorReadsFollowTheScriptThenTheLastPosition) {
    RecordingPlatform platform;
    // Before anything is set, the cursor is at the centre of the default 1920 by 1080 work area.
    EXPECT_EQ(platform.pointer().cursor_position(), (PixelPoint{960, 540}));
    platform.pointer().set_cursor_position({10, 20});
    EXPECT_EQ(platform.pointer().cursor_position(), (PixelPoint{10, 20}));
    platform.script_cursor_positions({{1, 1}, {2, 2}});
    // Scripted positions win over a position set later: the reads give (1, 1), then (2, 2), and
    // the last one stays current, so (50, 50) is not seen.
    platform.pointer().set_cursor_position({50, 50});
    EXPECT_EQ(platform.pointer().cursor_position(), (PixelPoint{1, 1}));
    EXPECT_EQ(platform.pointer().cursor_position(), (PixelPoint{2, 2}));
    EXPECT_EQ(platform.pointer().cursor_position(), (PixelPoint{2, 2}));
    // The scan-code device moves the same cursor that the pointer device reads.
    platform.scan_code_device().move_cursor({7, 8});
    EXPECT_EQ(platform.pointer().cursor_position(), (PixelPoint{7, 8}));
    // Scripted reads are recorded like others: two before the script, three during it and one
    // after the move.
    EXPECT_EQ(platform.calls_of<CursorRead>().size(), 6u);
}

TEST(RecordingPlatformTest, TouchCallsAnswerTheScriptThenSucceed) {
    RecordingPlatform platform;
    const TouchResult failure{false, "The parameter is incorrect."};
    // The one scripted failure is used up by the injection, so the initialization after it gets a
    // default TouchResult, which means success.
    platform.script_touch_results({failure});
    PointerTouchInfo contact;
    contact.pointer_id = 3;
    contact.pointer_flags = touch::pointer_flag_up;
    EXPECT_EQ(platform.touch_injection().inject_touch_input(std::vector{contact}), failure);
    EXPECT_EQ(platform.touch_injection().initialize_touch_injection(10, touch::touch_feedback_default), TouchResult{});
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{TouchInjected{{contact}}, TouchInitialized{10, 1}}));
}

TEST(RecordingPlatformTest, AnswersScriptedMonitorsNumLockAndArrowCodes) {
    RecordingPlatform platform;
    EXPECT_EQ(platform.monitors().work_areas(), (std::vector<WorkArea>{{0, 0, 1920, 1080}}));
    platform.set_work_areas({{-1280, 0, 0, 984}, {0, 0, 1920, 1040}});
    EXPECT_EQ(platform.monitors().work_areas(), (std::vector<WorkArea>{{-1280, 0, 0, 984}, {0, 0, 1920, 1040}}));
    EXPECT_FALSE(platform.scan_code_device().num_lock_on());
    platform.set_num_lock(true);
    EXPECT_TRUE(platform.scan_code_device().num_lock_on());
    // The order is up, left, down, right.
    EXPECT_EQ(platform.scan_code_device().arrow_scan_codes(), (ArrowScanCodes{0x48, 0x4B, 0x50, 0x4D}));
}

TEST(RecordingPlatformTest, DescribesCallsReadably) {
    EXPECT_EQ(describe(ScanCodeSent{0xE0, false, KeyDirection::up}), "scan code 0xE0 up");
    // The word "extended" comes from the flag, not from the code, so 0xE0 above is described
    // without it.
    EXPECT_EQ(describe(ScanCodeSent{0x48, true, KeyDirection::down}), "scan code 0x48 extended down");
    EXPECT_EQ(describe(CharacterSent{U'\u20AC', KeyDirection::down}), "character U+20AC down");
    EXPECT_EQ(describe(ButtonSent{MouseButton::left, KeyDirection::up}), "left button up");
    EXPECT_EQ(describe(CursorSet{{-10, 5}}), "cursor set to (-10, 5)");
}

}  // namespace
}  // namespace corvalo::recording
