/*
 * Exercises the registry that turns a handler name and a function name into a callable. The first
 * tests use mode changes and a small made-up handler table to pin when objects are created, how
 * they are shared and what a failed creation leaves behind. The later ones run the standard
 * handlers on a recording platform and view, so that creation shows up as counted platform
 * requests, monitor reads and overlay updates. Control goes from the name lookup to the creation
 * of the needed objects, then to the function lookup, and the action itself runs only when the
 * returned function is called.
 */
#include "gesture_event_handlers/gesture_event_handlers.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "gesture_event_handlers/handler_fixture.hpp"
#include "support/error_message.hpp"

namespace corvalo {
namespace {

using testing::message_of;

// A registry with a mode callback but neither view nor platform, which is enough for the two mode
// change handlers and for refusing unknown names.
class HandlerRegistry : public ::testing::Test {
protected:
    // Declared before the registry so that it exists before, and is destroyed after, the callback
    // that writes to it.
    std::vector<std::optional<std::string>> requests;
    GestureEventHandlers handlers{[this](const std::optional<std::string>& mode) { requests.push_back(mode); }, nullptr};
};

// The function name is the mode, bound at the request. Two requests for "exercise" give two
// independent functions, and calling each once gives two entries.
TEST_F(HandlerRegistry, ModeChangeRequestsTheNamedModeEachTimeItIsCalled) {
    const auto to_exercise = handlers.get_handler_func("ModeChange", "exercise");
    const auto again = handlers.get_handler_func("ModeChange", "exercise");
    EXPECT_TRUE(requests.empty()) << "asking for the function requests nothing";
    to_exercise({});
    again({});
    EXPECT_EQ(requests, (std::vector<std::optional<std::string>>{"exercise", "exercise"}));
    EXPECT_THROW(to_exercise({std::string("other")}), TypeError) << "the closure takes no arguments";
}

// Here the function name is ignored and the mode comes from the argument at the call. No argument
// reaches the callback as nullopt, a text as that text.
TEST_F(HandlerRegistry, IterativeModeChangeIsTheCallbackItself) {
    const auto next = handlers.get_handler_func("IterativeModeChange", "whatever");
    next({});
    next({std::string("keyboard")});
    EXPECT_EQ(requests, (std::vector<std::optional<std::string>>{std::nullopt, "keyboard"}));
}

// Handler names are matched with their case: "aoimouse" does not find AOIMouse.
TEST_F(HandlerRegistry, UnknownHandlersAreRefusedWithTheName) {
    for (const std::string name : {"modechange", "aoimouse", "Nothing"}) {
        EXPECT_EQ(message_of([&] { handlers.get_handler_func(name, "left_click"); }),
                  "Attempt to get an undefined event handler:" + name);
    }
}

// Uses two local types, one depending on the other as the area depends on the monitor tracker, so
// that creation can be counted and made to fail on demand.
TEST(HandlerObjects, CreatedOnFirstRequestSharedAndAbsentAfterAFailedCreation) {
    struct Tracker {
        int monitor = 0;
        void change_monitor() { ++monitor; }
    };
    struct Area {
        std::shared_ptr<Tracker> tracker;
        void update_spacing_level() { tracker->change_monitor(); }
    };
    int trackers_made = 0;
    bool refuse_area = true;
    // handler_object keeps one object per type and registry, and runs the factory only while it
    // has none. The counter therefore shows how many trackers were really built.
    auto tracker_of = [&](GestureEventHandlers& h) {
        return h.handler_object<Tracker>([&] {
            ++trackers_made;
            return std::make_unique<Tracker>();
        });
    };
    // The factory asks the same registry for the tracker while the area is still being made, so
    // handler_object has to allow such a nested request.
    auto area_of = [&](GestureEventHandlers& h) {
        return h.handler_object<Area>([&] {
            // The tracker is fetched before the refusal on purpose: the failed area must leave no
            // area behind but keep the finished tracker.
            auto tracker = tracker_of(h);
            if (refuse_area) throw RuntimeError("no display");
            return std::make_shared<Area>(Area{tracker});
        });
    };
    // A table maps a function name to a maker of the callable. The callable holds the shared
    // pointer by value, which keeps its object alive for as long as the function is held.
    const HandlerFunctions<Tracker> tracker_functions = {
        {"change_monitor", [](std::shared_ptr<Tracker> t) {
             return trigger_function<>("MonitorTracker.change_monitor", [t] { t->change_monitor(); });
         }}};
    const HandlerFunctions<Area> area_functions = {
        {"update_spacing_level", [](std::shared_ptr<Area> a) {
             return trigger_function<>("AreaOfInterest.update_spacing_level", [a] { a->update_spacing_level(); });
         }}};
    // These entries capture the locals above by reference, so the locals are declared before the
    // registry and outlive it.
    const HandlerTable table = {
        {"MonitorTracker",
         [&](GestureEventHandlers& h, const std::string& function) {
             return handler_function(tracker_functions, tracker_of(h), function, "MonitorTracker");
         }},
        {"AreaOfInterest",
         [&](GestureEventHandlers& h, const std::string& function) {
             return handler_function(area_functions, area_of(h), function, "AreaOfInterest");
         }},
    };
    GestureEventHandlers handlers([](const std::optional<std::string>&) {}, nullptr, table);
    EXPECT_EQ(trackers_made, 0) << "the registry creates nothing by itself";

    // The first request makes the tracker and then fails on the area. The second finds the
    // tracker, tries the area again and succeeds, so the count stays at 1.
    EXPECT_THROW(handlers.get_handler_func("AreaOfInterest", "update_spacing_level"), RuntimeError);
    refuse_area = false;
    const auto resize = handlers.get_handler_func("AreaOfInterest", "update_spacing_level");
    const auto change = handlers.get_handler_func("MonitorTracker", "change_monitor");
    EXPECT_EQ(trackers_made, 1) << "one tracker serves both handlers";
    change({});
    resize({});
    // One step came from the direct call and one through the area, and both reached the same
    // tracker: 0, 1, 2.
    EXPECT_EQ(tracker_of(handlers)->monitor, 2);

    EXPECT_EQ(message_of([&] { handlers.get_handler_func("MonitorTracker", "Change_Monitor"); }),
              "Attempt to get an undefined event handler function:Change_Monitor from MonitorTracker");
    EXPECT_EQ(trackers_made, 1);
}

class DesktopHandlers : public testing::HandlerTest {
protected:
    // Stands in for the number of monitor trackers made: one read of the work areas is expected
    // for one tracker.
    std::size_t monitor_reads() const { return platform.calls_of<recording::WorkAreasRead>().size(); }
};

// The mode handlers need no desktop, so requesting them must leave the platform and the view
// untouched. The four requests after them need the tracker, the area or both, and share what the
// first of them created.
TEST_F(DesktopHandlers, NoDesktopObjectIsMadeUntilAFunctionAsksForIt) {
    start();
    function("ModeChange", "exercise");
    function("IterativeModeChange", "");
    EXPECT_EQ(platform_requests, 0);
    EXPECT_TRUE(platform.calls().empty());
    EXPECT_TRUE(view->updates.empty());

    function("AreaOfInterest", "update_spacing_level");
    function("AOIMouse", "move_cursor");
    function("DesktopMouse", "zoom");
    function("MonitorTracker", "change_monitor");
    EXPECT_EQ(platform_requests, 1) << "the platform is asked for once";
    EXPECT_EQ(monitor_reads(), 1u) << "one monitor tracker serves all four handlers";
    EXPECT_EQ(view->updates.size(), 1u) << "one area of interest, showing its first level";
}

// The functions are fetched before the monitor and the level change, so they have to look up the
// shared state at each call instead of copying it when they are bound.
TEST_F(DesktopHandlers, TheMiceShareTheTrackerAndTheArea) {
    // Work areas are left, top, right, bottom. The second monitor lies to the left of the first
    // and is 1280 wide and 1024 high, so its middle is x = -1280 + 640 = -640 and y = 512.
    platform.set_work_areas({{0, 0, 1920, 1040}, {-1280, 0, 0, 1024}});
    start();
    const auto aoi_move = function("AOIMouse", "move_cursor");
    const auto desktop_move = function("DesktopMouse", "move_cursor");
    const auto next_monitor = function("MonitorTracker", "change_monitor");
    const auto resize = function("AreaOfInterest", "update_spacing_level");

    next_monitor({});
    aoi_move({0.5, 0.5});
    desktop_move({0.5, 0.5});
    resize({std::int64_t{2}});
    // After the change to level 2 a height of 0.65 already reaches the bottom edge, 1024. Scaled
    // over the whole work area it would give only about 666, so the result shows the smaller area
    // in use.
    aoi_move({0.5, 0.65});
    EXPECT_EQ(cursor_moves(), (std::vector<recording::CursorSet>{{{-640, 512}}, {{-640, 512}}, {{-640, 1024}}}))
        << "both mice follow the monitor change; the AOIMouse maps through the resized area";
}

// The tracker belongs to the registry, not to the returned function, which is a temporary here.
// The mouse made afterwards starts on the second monitor, whose top left corner is 1920, 0.
TEST_F(DesktopHandlers, AMonitorChangeBeforeAnyMouseIsKeptByTheMiceMadeLater) {
    platform.set_work_areas({{0, 0, 1920, 1040}, {1920, 0, 3200, 1024}});
    start();
    function("MonitorTracker", "change_monitor")({});
    function("DesktopMouse", "move_cursor")({0.0, 0.0});
    EXPECT_EQ(cursor_moves(), (std::vector<recording::CursorSet>{{{1920, 0}}}));
}

// A level outside the list is a reported mistake of the settings, while an argument of the wrong
// type is an error that throws. The three configured levels give the range 0 - 2.
TEST_F(DesktopHandlers, AnInvalidLevelFromATriggerIsReportedAndTheRunGoesOn) {
    start();
    const auto resize = function("AreaOfInterest", "update_spacing_level");
    resize({std::int64_t{3}});
    resize({std::int64_t{-1}});
    EXPECT_EQ(diagnostics.str(),
              "Attempt to set AOI to an invalid spacing level: 3. Available levels are 0 - 2\n"
              "Attempt to set AOI to an invalid spacing level: -1. Available levels are 0 - 2\n");
    EXPECT_EQ(view->updates.size(), 1u) << "the overlay stays as it was";

    // No argument and an empty argument both mean no level. Each sends an update, which makes
    // three with the one from the creation of the area.
    resize({});
    resize({std::monostate{}});
    ASSERT_EQ(view->updates.size(), 3u);
    EXPECT_EQ(view->updates.back().args, Json::object()) << "no level hides the rectangle";
    resize({std::int64_t{1}});
    EXPECT_EQ(view->updates.back().args.at("height_spacing"), 0.35) << "a valid level shows it again";
    EXPECT_THROW(resize({1.5}), TypeError) << "a level is a whole number";
}

// The objects are made before the function name is looked up, so a misspelt function still creates
// them, and later requests reuse them.
TEST_F(DesktopHandlers, FunctionNamesAreMatchedExactlyAfterTheObjectsAreMade) {
    start();
    for (const std::string handler : {"DesktopMouse", "AOIMouse", "AreaOfInterest", "MonitorTracker"}) {
        EXPECT_EQ(message_of([&] { function(handler, "Left_Click"); }),
                  "Attempt to get an undefined event handler function:Left_Click from " + handler);
    }
    EXPECT_EQ(monitor_reads(), 1u) << "the objects exist although the requests failed";
    EXPECT_EQ(message_of([&] { function("AreaOfInterest", "update_spacing_levels"); }),
              "Attempt to get an undefined event handler function:update_spacing_levels from AreaOfInterest");
}

// The settings are written first so that the refusals come from the absent service and not from an
// absent configuration.
TEST(DesktopHandlersWithout, APlatformOrAViewRefusesTheHandlersThatNeedThem) {
    testing::TemporaryDataFolder folder;
    testing::write_handler_config(folder, testing::default_handler_settings);
    GestureEventHandlers without_platform([](const std::optional<std::string>&) {}, nullptr);
    EXPECT_EQ(message_of([&] { without_platform.get_handler_func("DesktopMouse", "left_click"); }),
              "MonitorTracker needs the desktop, and the handler registry was given no platform");

    recording::RecordingPlatform platform;
    // The return type in the lambda is needed: without it the lambda would return a copy instead
    // of a reference to this platform.
    GestureEventHandlers without_view([](const std::optional<std::string>&) {}, nullptr,
                                      GestureEventHandlers::standard_handlers(),
                                      HandlerServices{[&]() -> Platform& { return platform; }});
    // With a platform supplied the monitor tracker can be made, so the request gets as far as the
    // area and fails there on the view.
    EXPECT_EQ(message_of([&] { without_view.get_handler_func("AOIMouse", "left_click"); }),
              "AreaOfInterest needs the video window, and the handler registry has none");
    EXPECT_NO_THROW(without_view.get_handler_func("DesktopMouse", "left_click")) << "the desktop mouse draws nothing";
}

}  // namespace
}  // namespace corvalo
