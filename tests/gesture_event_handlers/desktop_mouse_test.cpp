/*
 * Drives DesktopMouse and AOIMouse through trigger functions asked for by name and compares the
 * input that reaches the recording platform. A test sets another work area if it needs one, calls
 * start() with its settings or the defaults, then fetches a function and calls it with trigger
 * arguments. Fetching a function makes the handler, so bad settings surface there and not in
 * start(). Recorded calls pile up, so tests that compare the whole list clear it first.
 */
#include "gesture_event_handlers/desktop_mouse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/errors.hpp"
#include "gesture_event_handlers/handler_fixture.hpp"

namespace corvalo {
namespace {

using recording::ButtonSent;
using recording::CursorSet;
using recording::RecordedCall;
using recording::SpecialKeySent;
using recording::WheelTurned;

// A zoom must send both halves, down before the wheel and up after it, or Ctrl would stay held on
// the desktop.
RecordedCall ctrl(KeyDirection direction) { return SpecialKeySent{SpecialKey::ctrl, direction}; }

// Wraps the expected pixels as recorded cursor calls, so that one comparison checks their number,
// order and position.
std::vector<CursorSet> cursor_at(std::vector<PixelPoint> points) {
    std::vector<CursorSet> moves;
    for (const auto& point : points) moves.push_back({point});
    return moves;
}

class MouseHandlerTest : public testing::HandlerTest {};

TEST_F(MouseHandlerTest, TheAreaOfInterestMouseLandsOnTheTruncatedWorkedPoint) {
    start();
    const auto move = function("AOIMouse", "move_cursor");
    // The point maps to (405.33, just under 936), and truncation gives (405, 935). The next one
    // lies left of and above the area and is clamped to the corner. It lands there exactly, so the
    // default settings do not average moves.
    move({0.3, 0.7});
    move({0.1, 0.2});
    EXPECT_EQ(cursor_moves(), cursor_at({{405, 935}, {0, 0}}));
}

TEST_F(MouseHandlerTest, TheDesktopMouseTakesUnclampedFractionsAndTruncatesTowardZero) {
    // Negative coordinates tell truncation from rounding down. This work area is 1280 wide and
    // 1000 high.
    platform.set_work_areas({{-1280, -100, 0, 900}});
    start();
    const auto move = function("DesktopMouse", "move_cursor");
    // -1280 + 1269.3 = -10.7 becomes -10, and -100 + 90.7 = -9.3 becomes -9; rounding down would
    // give -11 and -10.
    move({1269.3 / 1280, 0.0907});
    // Fractions outside 0 to 1 leave the work area: -1280 + 1.5 * 1280 = 640 and -100 - 0.25 *
    // 1000 = -350.
    move({1.5, -0.25});
    EXPECT_EQ(cursor_moves(), cursor_at({{-10, -9}, {640, -350}}));
}

TEST_F(MouseHandlerTest, BothAxesAreSmoothedInDesktopPixels) {
    platform.set_work_areas({{0, 0, 80, 800}});
    start(R"({"aoi": {"spacing_levels": [1]}, "mouse": {"smoothing": 3}, "zoom": {"smoothing": 1}})");
    const auto move = function("DesktopMouse", "move_cursor");
    // The raw columns are 10, 20, 30, 40. Until three have come in, the mean is over those
    // present: 10, 15, 20. The fourth pushes out the first: (20 + 30 + 40) / 3 = 30. The rows go
    // the same way from 700, 600, 500, 400.
    for (const double fraction : {0.125, 0.25, 0.375, 0.5}) move({fraction, 1 - fraction});
    EXPECT_EQ(cursor_moves(), cursor_at({{10, 700}, {15, 650}, {20, 600}, {30, 500}}));
}

TEST_F(MouseHandlerTest, RelativeMovesAreNeitherSmoothedNorAveragedIn) {
    start(R"({"aoi": {"spacing_levels": [1]}, "mouse": {"smoothing": 2}, "zoom": {"smoothing": 1}})");
    const auto move = function("DesktopMouse", "move_cursor");
    const auto nudge = function("DesktopMouse", "move_cursor_relative");
    move({0.0, 0.0});
    // Relative moves are in pixels, not fractions of the work area, and may be whole or
    // fractional. Parts of a pixel are not lost: the first 0.5 leaves the row at 0, the second
    // brings it to 1, while -0.25 alone does not shift the column.
    nudge({std::int64_t{300}, 0.5});
    nudge({-0.25, 0.5});
    move({0.5, 0.5});
    EXPECT_EQ(cursor_moves(), cursor_at({{0, 0}, {300, 0}, {300, 1}, {480, 260}}))
        << "the last move averages (0, 0) and (960, 520), not the nudged cursor";
}

TEST_F(MouseHandlerTest, ButtonFunctionsSendTheirInputs) {
    start();
    const auto down = [](MouseButton button) { return RecordedCall(ButtonSent{button, KeyDirection::down}); };
    const auto up = [](MouseButton button) { return RecordedCall(ButtonSent{button, KeyDirection::up}); };
    const auto left = MouseButton::left;
    const auto right = MouseButton::right;
    struct Case {
        const char* function;
        std::vector<RecordedCall> expected;
    };
    // A click is a press followed by a release, and a double click is two such pairs with nothing
    // between them.
    const std::vector<Case> cases = {
        {"left_click", {down(left), up(left)}},
        {"left_press", {down(left)}},
        {"left_release", {up(left)}},
        {"right_click", {down(right), up(right)}},
        {"right_press", {down(right)}},
        {"right_release", {up(right)}},
        {"double_click", {down(left), up(left), down(left), up(left)}},
    };
    for (const std::string handler : {"DesktopMouse", "AOIMouse"}) {
        for (const auto& c : cases) {
            const auto button_function = function(handler, c.function);
            // Cleared after the function is fetched, so that whatever making the handler records
            // does not count as button input.
            platform.clear_calls();
            button_function({});
            EXPECT_EQ(platform.calls(), c.expected) << handler << " " << c.function;
        }
    }
}

TEST_F(MouseHandlerTest, ScrollTurnsTheWheelByTruncatedUnits) {
    start();
    const auto scroll = function("AOIMouse", "scroll");
    struct Case {
        double speed;
        std::vector<RecordedCall> expected;
    };
    // A speed of 1 is 120 wheel units. 0.004 gives 0.48, which truncates to a turn of 0 that is
    // still sent; only a speed of exactly 0 sends nothing.
    const std::vector<Case> cases = {
        {0.5, {WheelTurned{60}}}, {-1, {WheelTurned{-120}}}, {0.004, {WheelTurned{0}}}, {0, {}}};
    for (const auto& c : cases) {
        platform.clear_calls();
        scroll({c.speed});
        EXPECT_EQ(platform.calls(), c.expected) << "speed " << c.speed;
    }
}

TEST_F(MouseHandlerTest, ZoomScrollsTheSmoothedSpeedInsideAHeldCtrl) {
    start();
    const auto zoom = function("DesktopMouse", "zoom");
    platform.clear_calls();
    zoom({1.0});
    // The wheel still turns at speed 0, because the smoothed speed is (1 + 0) / 2 = 0.5, or 60
    // units.
    zoom({0.0});
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{ctrl(KeyDirection::down), WheelTurned{120, WheelUse::zoom},
                                                           ctrl(KeyDirection::up), ctrl(KeyDirection::down),
                                                           WheelTurned{60, WheelUse::zoom}, ctrl(KeyDirection::up)}));

    platform.clear_calls();
    const auto first_zoom = function("AOIMouse", "zoom");
    first_zoom({0.0});
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{ctrl(KeyDirection::down), ctrl(KeyDirection::up)}))
        << "the AOIMouse has its own zoom window; nothing to scroll, Ctrl still pressed and released";
}

TEST_F(MouseHandlerTest, CtrlIsReleasedWhenAZoomFails) {
    start();
    const auto zoom = function("DesktopMouse", "zoom");
    platform.clear_calls();
    // NaN is refused only after Ctrl has gone down, so the release has to happen while the error
    // passes on to the caller.
    EXPECT_THROW(zoom({NAN}), ValueError);
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{ctrl(KeyDirection::down), ctrl(KeyDirection::up)}));
}

TEST_F(MouseHandlerTest, SmoothingWindowsBelowOneAreRefusedNamingTheKey) {
    struct Case {
        const char* settings;
        const char* message;
    };
    const std::vector<Case> cases = {
        {R"({"aoi": {"spacing_levels": [1]}, "mouse": {"smoothing": 0}, "zoom": {"smoothing": 1}})",
         "handlers/mouse/smoothing must be a whole number of at least 1, not 0"},
        {R"({"aoi": {"spacing_levels": [1]}, "mouse": {"smoothing": 1}, "zoom": {"smoothing": -2}})",
         "handlers/zoom/smoothing must be a whole number of at least 1, not -2"},
    };
    // Both handlers check both windows when they are made, so even left_click, which smooths
    // nothing, cannot be had with a bad setting.
    for (const auto& c : cases) {
        start(c.settings);
        for (const std::string handler : {"DesktopMouse", "AOIMouse"}) {
            try {
                function(handler, "left_click");
                ADD_FAILURE() << handler << " was made with " << c.settings;
            } catch (const ValueError& error) {
                EXPECT_EQ(std::string(error.what()), c.message);
            }
        }
    }
    EXPECT_TRUE(platform.calls_of<CursorSet>().empty());
}

TEST_F(MouseHandlerTest, TriggerArgumentsAreChecked) {
    start();
    // Wrong count, wrong type and an argument where none is taken are all a TypeError, raised
    // before the cursor moves.
    EXPECT_THROW(function("AOIMouse", "move_cursor")({0.5}), TypeError);
    EXPECT_THROW(function("DesktopMouse", "scroll")({std::string("up")}), TypeError);
    EXPECT_THROW(function("DesktopMouse", "left_click")({true}), TypeError);
    EXPECT_TRUE(platform.calls_of<CursorSet>().empty());
}

}  // namespace
}  // namespace corvalo
