/*
 * Checks how a mouse controller turns fractional positions, moves and wheel turns into whole
 * platform events, and how a key is held around an action. Absolute positions are simply
 * truncated, whereas relative moves keep the part that did not make a whole pixel and add it to
 * the next move. That remainder lives in the controller, while the cursor position is read afresh
 * from the platform for a relative move.
 */
#include "gesture_event_handlers/mouse_controller.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/errors.hpp"
#include "platform/recording/recording_platform.hpp"

namespace corvalo {
namespace {

using recording::ButtonSent;
using recording::CursorSet;
using recording::RecordedCall;
using recording::SpecialKeySent;
using recording::WheelTurned;

class MouseControllerTest : public ::testing::Test {
protected:
    recording::RecordingPlatform platform;
    // Declared after platform because members are initialised in that order and this one takes the
    // platform's pointer.
    MouseController mouse{platform.pointer()};
};

TEST_F(MouseControllerTest, TheCursorLandsOnTheIntegerPartsTruncatedTowardZero) {
    struct Case {
        double x;
        double y;
        PixelPoint expected;
    };
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    // Truncation gives 935 for 935.9999999999999 and 0 for -0.5. Values beyond the range of int,
    // infinities included, stop at the nearest limit, since converting them directly would be
    // undefined behaviour.
    const std::vector<Case> cases = {
        {405 + 1.0 / 3, 935.9999999999999, {405, 935}},
        {-10.7, -0.5, {-10, 0}},
        {1919.99, 0.99, {1919, 0}},
        {1e12, -1e12, {most, least}},
        {INFINITY, -INFINITY, {most, least}},
    };
    for (const auto& c : cases) {
        platform.clear_calls();
        mouse.set_position(c.x, c.y);
        EXPECT_EQ(platform.calls(), std::vector<RecordedCall>{CursorSet{c.expected}}) << c.x << ", " << c.y;
    }
    // NaN has no nearest limit, so it is refused instead of clamped.
    EXPECT_THROW(mouse.set_position(NAN, 3), ValueError);
}

TEST_F(MouseControllerTest, FractionalRelativeMovesActAlikeInAllFourDirections) {
    struct Case {
        double dx;
        double dy;
        PixelPoint expected_path[4];
    };
    // At 0.5 a move, the first leaves the cursor at 100 and keeps 0.5; the second reaches 1.0 and
    // moves to 101. Negative steps must mirror this, which rounding down would break: -0.5 would
    // reach 99 on the first move.
    const std::vector<Case> cases = {
        {0.5, 0, {{100, 100}, {101, 100}, {101, 100}, {102, 100}}},
        {-0.5, 0, {{100, 100}, {99, 100}, {99, 100}, {98, 100}}},
        {0, 0.5, {{100, 100}, {100, 101}, {100, 101}, {100, 102}}},
        {0, -0.5, {{100, 100}, {100, 99}, {100, 99}, {100, 98}}},
    };
    for (const auto& c : cases) {
        recording::RecordingPlatform fresh;
        fresh.set_cursor({100, 100});
        MouseController moving(fresh.pointer());
        for (const auto& expected : c.expected_path) {
            moving.move_relative(c.dx, c.dy);
            EXPECT_EQ(fresh.current_cursor(), expected) << "moving by " << c.dx << ", " << c.dy;
        }
    }
}

TEST_F(MouseControllerTest, ARelativeMoveStartsFromWhereTheUserLeftTheCursor) {
    // The two scripted reads differ as if the mouse had been moved between the calls. The first
    // move gives 500 + 2 and 300 - 3; the second adds 0.25 + 0.75 = 1 and 0.5 - 0.5 = 0 to (10,
    // 20).
    platform.script_cursor_positions({{500, 300}, {10, 20}});
    mouse.move_relative(2.75, -3.5);
    mouse.move_relative(0.25, 0.5);
    EXPECT_EQ(platform.calls_of<CursorSet>(), (std::vector<CursorSet>{{{502, 297}}, {{11, 20}}}))
        << "the second move carries the first one's fractions (0.75, -0.5)";
    // Unlike an infinite position, an infinite move is refused, not clamped.
    EXPECT_THROW(mouse.move_relative(INFINITY, 0), ValueError);
    EXPECT_THROW(mouse.move_relative(0, NAN), ValueError);
}

TEST_F(MouseControllerTest, ScrollSendsWheelUnitsTruncatedTowardZeroAndNothingForZero) {
    struct Case {
        double notches;
        std::vector<RecordedCall> expected;
    };
    // One notch is 120 units, so -0.999 gives -119.88, sent as -119. A tiny turn is still sent, as
    // 0 units (0.004 * 120 = 0.48); a notch count of exactly zero, of either sign, sends nothing.
    const std::vector<Case> cases = {
        {0.5, {WheelTurned{60}}},  {-1, {WheelTurned{-120}}}, {0.004, {WheelTurned{0}}},
        {-0.999, {WheelTurned{-119}}}, {0, {}},                 {-0.0, {}},
    };
    for (const auto& c : cases) {
        platform.clear_calls();
        mouse.scroll(c.notches, WheelUse::scroll);
        EXPECT_EQ(platform.calls(), c.expected) << c.notches << " notches";
    }
    EXPECT_THROW(mouse.scroll(NAN, WheelUse::scroll), ValueError);
}

TEST_F(MouseControllerTest, ClicksAreCompleteAndCounted) {
    mouse.click(MouseButton::left, 2);
    mouse.click(MouseButton::right, 1);
    // Two clicks must be two full down-up pairs, not two presses followed by two releases.
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{
                                    ButtonSent{MouseButton::left, KeyDirection::down},
                                    ButtonSent{MouseButton::left, KeyDirection::up},
                                    ButtonSent{MouseButton::left, KeyDirection::down},
                                    ButtonSent{MouseButton::left, KeyDirection::up},
                                    ButtonSent{MouseButton::right, KeyDirection::down},
                                    ButtonSent{MouseButton::right, KeyDirection::up},
                                }));
}

TEST_F(MouseControllerTest, AHeldKeyGoesUpAlsoWhenTheBlockFails) {
    const auto ctrl = [](KeyDirection direction) { return RecordedCall(SpecialKeySent{SpecialKey::ctrl, direction}); };
    with_key_held(platform.virtual_keyboard(), SpecialKey::ctrl, [&] { mouse.scroll(1, WheelUse::zoom); });
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{ctrl(KeyDirection::down),
                                                           WheelTurned{120, WheelUse::zoom}, ctrl(KeyDirection::up)}));
    platform.clear_calls();
    // The key must go up although the action throws, or ctrl would stay down and alter later
    // input; the exception still reaches the caller.
    EXPECT_THROW(with_key_held(platform.virtual_keyboard(), SpecialKey::ctrl, [] { throw RuntimeError("lost"); }),
                 RuntimeError);
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{ctrl(KeyDirection::down), ctrl(KeyDirection::up)}));
}

}  // namespace
}  // namespace corvalo
