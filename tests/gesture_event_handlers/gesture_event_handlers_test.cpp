#include "gesture_event_handlers/gesture_event_handlers.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace corvalo {
namespace {

std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const RuntimeError& error) {
        return error.what();
    }
    return "(no error)";
}

class HandlerRegistry : public ::testing::Test {
protected:
    std::vector<std::optional<std::string>> requests;
    GestureEventHandlers handlers{[this](const std::optional<std::string>& mode) { requests.push_back(mode); }, nullptr};
};

TEST_F(HandlerRegistry, ModeChangeRequestsTheNamedModeEachTimeItIsCalled) {
    const auto to_exercise = handlers.get_handler_func("ModeChange", "exercise");
    const auto again = handlers.get_handler_func("ModeChange", "exercise");
    EXPECT_TRUE(requests.empty()) << "asking for the function requests nothing";
    to_exercise({});
    again({});
    EXPECT_EQ(requests, (std::vector<std::optional<std::string>>{"exercise", "exercise"}));
    EXPECT_THROW(to_exercise({std::string("other")}), TypeError) << "the closure takes no arguments";
}

TEST_F(HandlerRegistry, IterativeModeChangeIsTheCallbackItself) {
    const auto next = handlers.get_handler_func("IterativeModeChange", "whatever");
    next({});
    next({std::string("keyboard")});
    EXPECT_EQ(requests, (std::vector<std::optional<std::string>>{std::nullopt, "keyboard"}));
}

TEST_F(HandlerRegistry, UnknownHandlersAreRefusedWithTheName) {
    for (const std::string name : {"modechange", "aoimouse", "Nothing"}) {
        EXPECT_EQ(message_of([&] { handlers.get_handler_func(name, "left_click"); }),
                  "Attempt to get an undefined event handler:" + name);
    }
}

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
    auto tracker_of = [&](GestureEventHandlers& h) {
        return h.handler_object<Tracker>([&] {
            ++trackers_made;
            return std::make_unique<Tracker>();
        });
    };
    auto area_of = [&](GestureEventHandlers& h) {
        return h.handler_object<Area>([&] {
            auto tracker = tracker_of(h);
            if (refuse_area) throw RuntimeError("no display");
            return std::make_shared<Area>(Area{tracker});
        });
    };
    const HandlerFunctions<Tracker> tracker_functions = {
        {"change_monitor", [](std::shared_ptr<Tracker> t) {
             return trigger_function<>("MonitorTracker.change_monitor", [t] { t->change_monitor(); });
         }}};
    const HandlerFunctions<Area> area_functions = {
        {"update_spacing_level", [](std::shared_ptr<Area> a) {
             return trigger_function<>("AreaOfInterest.update_spacing_level", [a] { a->update_spacing_level(); });
         }}};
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

    EXPECT_THROW(handlers.get_handler_func("AreaOfInterest", "update_spacing_level"), RuntimeError);
    refuse_area = false;
    const auto resize = handlers.get_handler_func("AreaOfInterest", "update_spacing_level");
    const auto change = handlers.get_handler_func("MonitorTracker", "change_monitor");
    EXPECT_EQ(trackers_made, 1) << "one tracker serves both handlers";
    change({});
    resize({});
    EXPECT_EQ(tracker_of(handlers)->monitor, 2);

    EXPECT_EQ(message_of([&] { handlers.get_handler_func("MonitorTracker", "Change_Monitor"); }),
              "Attempt to get an undefined event handler function:Change_Monitor from MonitorTracker");
    EXPECT_EQ(trackers_made, 1);
}

}  // namespace
}  // namespace corvalo
