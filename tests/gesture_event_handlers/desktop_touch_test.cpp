/*
 * Drives the tap, press and release functions of the DesktopTouch handler against a recording
 * platform, then Touch itself with several fingers. Each step usually clears the records, places
 * the cursor, fires a trigger and compares the injected contacts and the written lines. Two kinds
 * of state run through the cases: which fingers the last touchdowns included, which decides
 * between a touchdown and a move, and which contacts the system accepted, which decides what a
 * release lifts. Refusals are scripted ahead of the call that should meet them.
 */
#include "gesture_event_handlers/desktop_touch.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.hpp"
#include "gesture_event_handlers/handler_fixture.hpp"

namespace corvalo {
namespace {

using recording::CursorMoved;
using recording::RecordedCall;
using recording::Slept;
using recording::TouchInitialized;
using recording::TouchInjected;

// Compared as whole words, so one extra or absent bit fails a test. Down and update share the low
// bits 0x6, and up has neither of them.
constexpr std::uint32_t down = 0x10006;
constexpr std::uint32_t update = 0x20006;
constexpr std::uint32_t up = 0x40000;

// The full record expected for one finger. The contact area is a square reaching the radius to
// each side of the point: {300, 200} with radius 5 gives {295, 195, 305, 205}.
PointerTouchInfo contact(std::uint32_t id, std::uint32_t flags, PixelPoint at, int radius = 5) {
    PointerTouchInfo info;
    info.pointer_type = 2;
    info.pointer_id = id;
    info.pointer_flags = flags;
    info.pixel_location = at;
    info.touch_flags = 0;
    info.touch_mask = 7;
    info.contact = {at.x - radius, at.y - radius, at.x + radius, at.y + radius};
    info.orientation = 90;
    info.pressure = 32000;
    return info;
}

// Text ending in a newline gives no empty last entry, and empty text gives no lines at all, so
// silence can be compared with an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Written by the first press of a new handler, which uses finger 0 alone and marks the other nine
// as up. Later presses find them up already and write nothing for them.
const std::vector<std::string> nine_released = {
    "released finger 1", "released finger 2", "released finger 3", "released finger 4", "released finger 5",
    "released finger 6", "released finger 7", "released finger 8", "released finger 9"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class DesktopTouchTest : public testing::HandlerTest {
protected:
    // The radius is pasted into the JSON as text, so it must be a valid JSON value. The first
    // function() call creates the handler and with it initialises touch injection, so results
    // meant for the initialisation must be scripted before this call.
    void start_touch(const std::string& radius = "5") {
        start(R"({"finger": {"radius": )" + radius + R"(}, "mouse": {"sensitivity": 1.0}})");
        tap = function("DesktopTouch", "tap");
        press = function("DesktopTouch", "press");
        release = function("DesktopTouch", "release");
    }

    // What happened since the last call: the injections and the written lines.
    std::vector<TouchInjected> injections() const { return platform.calls_of<TouchInjected>(); }
    // Empties the stream as it reads, so the next call returns newer lines only. The platform's
    // recorded calls stay until forget().
    std::vector<std::string> take_lines() {
        auto lines = lines_of(diagnostics.str());
        diagnostics.str("");
        return lines;
    }
    void forget() {
        platform.clear_calls();
        diagnostics.str("");
    }

    TriggerFunction tap;
    TriggerFunction press;
    TriggerFunction release;
};

// The fourth request for a function, after the three in start_touch(), must find the existing
// handler: one initialisation, one line and one platform request in total.
TEST_F(DesktopTouchTest, CreationInitialisesTouchInjectionOnceForTenContacts) {
    start_touch();
    function("DesktopTouch", "tap");
    EXPECT_EQ(platform.calls_of<TouchInitialized>(), (std::vector<TouchInitialized>{{10, 1}}));
    EXPECT_EQ(take_lines(), std::vector<std::string>{"Initialized Touch Injection"});
    EXPECT_EQ(platform_requests, 1);
}

TEST_F(DesktopTouchTest, PressesPutFingerZeroDownThenMoveItAndReleaseLiftsIt) {
    start_touch();
    forget();
    platform.set_cursor({300, 200});
    press({});
    EXPECT_EQ(take_lines(), joined({{"finger 0 touchdown"}, nine_released}));
    EXPECT_EQ(injections(), (std::vector<TouchInjected>{{{contact(0, down, {300, 200})}}}));
    EXPECT_TRUE(platform.calls_of<CursorMoved>().empty()) << "a press leaves the cursor alone";

    // Finger 0 is still down, so these presses become moves at the new cursor positions, with no
    // line written.
    forget();
    platform.set_cursor({310, 205});
    press({});
    platform.set_cursor({320, 210});
    press({});
    EXPECT_EQ(take_lines(), std::vector<std::string>{});
    EXPECT_EQ(injections(), (std::vector<TouchInjected>{{{contact(0, update, {310, 205})}},
                                                        {{contact(0, update, {320, 210})}}}));

    // The cursor is moved away before the release to tell two positions apart: the lift goes out
    // at {320, 210}, where the finger last was, while the cursor is put at {400, 300}.
    forget();
    platform.set_cursor({400, 300});
    release({});
    EXPECT_EQ(take_lines(), std::vector<std::string>{"released all touch"});
    EXPECT_EQ(injections(), (std::vector<TouchInjected>{{{contact(0, up, {320, 210})}}}))
        << "only the finger on the screen is lifted, where it was last";
    EXPECT_EQ(platform.calls_of<CursorMoved>(), (std::vector<CursorMoved>{{{400, 300}}}));
    EXPECT_EQ(platform.calls_of<Slept>(), (std::vector<Slept>{{0.1}}));

    // Only finger 0 is announced this time, since the release left the other nine marked as up.
    forget();
    press({});
    EXPECT_EQ(take_lines(), std::vector<std::string>{"finger 0 touchdown"}) << "after a release a press is new";
    EXPECT_EQ(injections(), (std::vector<TouchInjected>{{{contact(0, down, {400, 300})}}}));
}

TEST_F(DesktopTouchTest, ATapIsADownAndAnUpOfContactZeroAndLeavesThePresenceMemory) {
    start_touch("12");
    forget();
    platform.set_cursor({640, 360});
    tap({});
    EXPECT_EQ(take_lines(), std::vector<std::string>{"Tap Succeeded!"});
    EXPECT_EQ(injections(), (std::vector<TouchInjected>{{{contact(0, down, {640, 360}, 12)}},
                                                        {{contact(0, up, {640, 360}, 12)}}}));
    EXPECT_EQ(platform.calls_of<CursorMoved>(), (std::vector<CursorMoved>{{{640, 360}}}));

    // A tap sends its own down and up without changing what press remembers, so the press after it
    // is still an update and writes no touchdown line.
    press({});
    tap({});
    forget();
    press({});
    EXPECT_EQ(take_lines(), std::vector<std::string>{}) << "the press before the tap still counts";
    EXPECT_EQ(injections(), (std::vector<TouchInjected>{{{contact(0, update, {640, 360}, 12)}}}));
}

TEST_F(DesktopTouchTest, FailedInjectionsAreWrittenAndAFailedPressLiftsEverything) {
    // Scripted before start_touch() so that the initialisation takes this result. The success line
    // is then absent and no error line replaces it.
    platform.script_touch_results({{false, "Access is denied."}});
    start_touch();
    EXPECT_EQ(take_lines(), std::vector<std::string>{}) << "a failed initialisation writes nothing";

    forget();
    // One result for the tap's down and one for its up: the up is sent even though the down was
    // refused. The two error lines differ by the leading space of the first.
    platform.script_touch_results({{false, "The parameter is incorrect."}, {false, "Access is denied."}});
    platform.set_cursor({50, 60});
    tap({});
    EXPECT_EQ(take_lines(),
              (std::vector<std::string>{" Failed with Error: The parameter is incorrect.", "Failed with Error: Access is denied."}));
    EXPECT_EQ(injections().size(), 2u);
    EXPECT_EQ(platform.calls_of<CursorMoved>(), (std::vector<CursorMoved>{{{50, 60}}}));

    forget();
    // A refused press goes on to release everything, which is why the cursor is moved here
    // although a successful press leaves it alone. The nine release lines appear because the tap
    // before it did not touch the finger memory.
    platform.script_touch_results({{false, "Access is denied."}});
    platform.set_cursor({70, 80});
    press({});
    EXPECT_EQ(take_lines(), joined({{"finger 0 touchdown"}, nine_released,
                                    {"Failed with Error: Access is denied.", "released all touch"}}));
    EXPECT_EQ(injections(), (std::vector<TouchInjected>{{{contact(0, down, {70, 80})}}}))
        << "the refused finger never touched, so nothing is lifted";
    EXPECT_EQ(platform.calls_of<CursorMoved>(), (std::vector<CursorMoved>{{{70, 80}}}));

    forget();
    press({});
    EXPECT_EQ(take_lines(), std::vector<std::string>{"finger 0 touchdown"}) << "as after a release";
}

// What a release injects after each history: only contacts the system accepted as down.
TEST_F(DesktopTouchTest, AReleaseLiftsOnlyTheContactsOnTheScreen) {
    // The history runs on a new handler, and lift is what the release after it must inject; an
    // empty list means no injection at all.
    struct Case {
        const char* before;
        std::function<void()> history;
        std::vector<TouchInjected> lift;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, {}},
        {"a tap", [this] { tap({}); }, {}},
        {"a press", [this] { press({}); }, {{{contact(0, up, {300, 200})}}}},
        {"a press and a release",
         [this] {
             press({});
             release({});
         },
         {}},
        {"a refused press",
         [this] {
             platform.script_touch_results({{false, "Access is denied."}});
             press({});
         },
         {}},
    };
    for (const auto& [before, history, lift] : cases) {
        SCOPED_TRACE(before);
        start_touch();
        platform.set_cursor({300, 200});
        history();
        // Drops what the history itself recorded. The cursor then moves off {300, 200}, so a lift
        // at that point can only come from the remembered contact. The line and the cursor move
        // are expected even when there is nothing to lift.
        forget();
        platform.set_cursor({400, 300});
        release({});
        EXPECT_EQ(injections(), lift);
        EXPECT_EQ(take_lines(), std::vector<std::string>{"released all touch"});
        EXPECT_EQ(platform.calls_of<CursorMoved>(), (std::vector<CursorMoved>{{{400, 300}}}));
    }
}

TEST_F(DesktopTouchTest, ARefusedLiftIsWrittenAndTheNextPressStartsAfresh) {
    start_touch();
    platform.set_cursor({300, 200});
    press({});
    forget();
    // The refusal meets the lift, after "released all touch" has been written. The finger is
    // forgotten all the same, so the next press is a down and not an update.
    platform.script_touch_results({{false, "The parameter is incorrect."}});
    release({});
    EXPECT_EQ(take_lines(), (std::vector<std::string>{"released all touch", "Failed with Error: The parameter is incorrect."}));
    EXPECT_EQ(injections(), (std::vector<TouchInjected>{{{contact(0, up, {300, 200})}}}));

    forget();
    press({});
    release({});
    EXPECT_EQ(take_lines(), (std::vector<std::string>{"finger 0 touchdown", "released all touch"}));
    EXPECT_EQ(injections(), (std::vector<TouchInjected>{{{contact(0, down, {300, 200})}}, {{contact(0, up, {300, 200})}}}));
}

TEST_F(DesktopTouchTest, ARefusedMoveLiftsTheFingerWhereItWasLastAccepted) {
    start_touch();
    platform.set_cursor({300, 200});
    press({});
    forget();
    // Only the move is refused; the lift that follows it succeeds, hence a single error line. The
    // lift uses {300, 200}, the last accepted point, and not the refused {350, 250}, while the
    // cursor goes to the refused one.
    platform.script_touch_results({{false, "The parameter is incorrect."}});
    platform.set_cursor({350, 250});
    press({});
    EXPECT_EQ(take_lines(), (std::vector<std::string>{"Failed with Error: The parameter is incorrect.", "released all touch"}));
    EXPECT_EQ(injections(),
              (std::vector<TouchInjected>{{{contact(0, update, {350, 250})}}, {{contact(0, up, {300, 200})}}}));
    EXPECT_EQ(platform.calls_of<CursorMoved>(), (std::vector<CursorMoved>{{{350, 250}}}));
}

TEST_F(DesktopTouchTest, AFailSafeStopOfTheCursorMoveIsWrittenAndTheRunGoesOn) {
    start_touch();
    forget();
    // At {0, 0} the cursor move that follows each gesture meets the fail-safe stop. It must come
    // out as a written line after the gesture's own line, with no exception and no recorded move.
    platform.set_cursor({0, 0});
    EXPECT_NO_THROW(tap({}));
    EXPECT_NO_THROW(release({}));
    const auto lines = take_lines();
    // Fatal on a mismatch, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Tap Succeeded!");
    EXPECT_NE(lines[1].find("Fail-safe"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "released all touch");
    EXPECT_NE(lines[3].find("Fail-safe"), std::string::npos) << lines[3];
    EXPECT_TRUE(platform.calls_of<CursorMoved>().empty());
    EXPECT_EQ(injections().size(), 2u) << "the tap was injected; the release had nothing to lift";
}

TEST_F(DesktopTouchTest, UnknownFunctionsAndBadSettingsAreRefused) {
    start_touch();
    // Caught by hand to compare the whole message. Function names are case-sensitive: "tap"
    // exists, "Tap" does not.
    try {
        function("DesktopTouch", "Tap");
        ADD_FAILURE() << "Tap was accepted";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Attempt to get an undefined event handler function:Tap from DesktopTouch");
    }
    struct Case {
        std::string settings;
        std::string error_kind;
    };
    const std::vector<Case> cases = {
        {R"({"finger": {}, "mouse": {"sensitivity": 1}})", "missing"},
        {R"({"finger": {"radius": -1}, "mouse": {"sensitivity": 1}})", "value"},
        {R"({"finger": {"radius": 2.5}, "mouse": {"sensitivity": 1}})", "value"},
        {R"({"finger": {"radius": 5}, "mouse": {}})", "missing"},
        {R"({"finger": {"radius": 5}, "mouse": {"sensitivity": "high"}})", "type"},
    };
    for (const auto& [settings, kind] : cases) {
        SCOPED_TRACE(settings);
        // Starting with bad settings must not throw; the error comes when the first function is
        // requested and the handler is created. A radius of 2.5 is a number, so it counts as a bad
        // value, whereas the text "high" is a wrong type.
        start(settings);
        if (kind == "missing") {
            EXPECT_THROW(function("DesktopTouch", "tap"), ConfigPathError);
        } else if (kind == "type") {
            EXPECT_THROW(function("DesktopTouch", "tap"), TypeError);
        } else {
            EXPECT_THROW(function("DesktopTouch", "tap"), ValueError);
        }
    }
}

// Several fingers, through Touch itself.
class TouchFingers : public ::testing::Test {
protected:
    // The order of these members matters: they are initialised as declared, and touch is built
    // from the three before it.
    recording::RecordingPlatform platform;
    ScanCodeInput scan_code_input{platform};
    std::ostringstream out;
    Touch touch{platform.touch_injection(), scan_code_input, out};

    // The position in the list is the finger's number. Both records are cleared first, so the
    // result and the text left in out belong to this call alone.
    std::vector<TouchInjected> touch_down(std::vector<PixelPoint> points) {
        platform.clear_calls();
        out.str("");
        touch.touchdown(points);
        return platform.calls_of<TouchInjected>();
    }
};

TEST_F(TouchFingers, AFingerLeftOutIsReleasedUninjectedAndComesBackMoving) {
    touch_down({{10, 10}, {20, 20}});
    EXPECT_EQ(lines_of(out.str()), joined({{"finger 0 touchdown", "finger 1 touchdown"},
                                           {nine_released.begin() + 1, nine_released.end()}}));
    // Finger 1 is missing from the list: its release is written and its flags become up, but no up
    // is injected for it.
    EXPECT_EQ(touch_down({{11, 11}}), (std::vector<TouchInjected>{{{contact(0, update, {11, 11})}}}));
    EXPECT_EQ(lines_of(out.str()), std::vector<std::string>{"released finger 1"});
    EXPECT_EQ(touch.contacts()[1].pointer_flags, up);
    EXPECT_EQ(touch_down({{12, 12}}), (std::vector<TouchInjected>{{{contact(0, update, {12, 12})}}}));
    EXPECT_EQ(lines_of(out.str()), std::vector<std::string>{}) << "a finger already up is left alone";
    // Finger 1 returns as an update with no touchdown line, because the system was never told that
    // it left.
    EXPECT_EQ(touch_down({{13, 13}, {23, 23}}),
              (std::vector<TouchInjected>{{{contact(0, update, {13, 13}), contact(1, update, {23, 23})}}}))
        << "finger 1's window 1, 0, 1";
    EXPECT_EQ(lines_of(out.str()), std::vector<std::string>{});
    out.str("");
    platform.clear_calls();
    // Each finger is lifted at its own last point, not at the {5, 5} passed in.
    touch.touchup({5, 5});
    EXPECT_EQ(platform.calls_of<TouchInjected>(),
              (std::vector<TouchInjected>{{{contact(0, up, {13, 13}), contact(1, up, {23, 23})}}}));
    // A touchdown needs at least one point, and eleven is one more than the ten contacts announced
    // at initialisation.
    EXPECT_THROW(touch.touchdown({}), ValueError);
    EXPECT_THROW(touch.touchdown(std::vector<PixelPoint>(11)), ValueError);
}

// Leaving a finger out injects no up, so the lift has to include it. Finger 1 goes up at {20, 20},
// the last point injected for it, and finger 0 at {11, 11}.
TEST_F(TouchFingers, AFingerLeftOutStaysOnTheScreenUntilTheLift) {
    touch_down({{10, 10}, {20, 20}});
    touch_down({{11, 11}});
    platform.clear_calls();
    touch.touchup({5, 5});
    EXPECT_EQ(platform.calls_of<TouchInjected>(),
              (std::vector<TouchInjected>{{{contact(0, up, {11, 11}), contact(1, up, {20, 20})}}}));
}

}  // namespace
}  // namespace corvalo
