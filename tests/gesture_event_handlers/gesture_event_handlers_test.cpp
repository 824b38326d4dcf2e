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
    for (const std::string name : {"modechange", "AOIMouse", "Nothing"}) {
        EXPECT_EQ(message_of([&] { handlers.get_handler_func(name, "left_click"); }),
                  "Attempt to get an undefined event handler:" + name);
    }
}

TEST(HandlerObjects, CreatedOnFirstRequestSharedAndAbsentAfterAFailedCreation) {
    struct Tracker {
        int monitor = 0;
    };
    struct Area {
        Tracker& tracker;
    };
    int trackers_made = 0;
    bool refuse_area = true;
    auto tracker_of = [&](GestureEventHandlers& h) -> Tracker& {
        return h.handler_object<Tracker>([&] {
            ++trackers_made;
            return std::make_shared<Tracker>();
        });
    };
    auto area_of = [&](GestureEventHandlers& h) -> Area& {
        return h.handler_object<Area>([&] {
            Tracker& tracker = tracker_of(h);
            if (refuse_area) throw RuntimeError("no display");
            return std::make_shared<Area>(Area{tracker});
        });
    };
    const HandlerTable table = {
        {"MonitorTracker",
         [&](GestureEventHandlers& h, const std::string& function) -> TriggerFunction {
             Tracker& tracker = tracker_of(h);
             if (function != "change_monitor") throw_undefined_handler_function(function, "MonitorTracker");
             return trigger_function<>("MonitorTracker.change_monitor", [&tracker] { ++tracker.monitor; });
         }},
        {"AreaOfInterest",
         [&](GestureEventHandlers& h, const std::string& function) -> TriggerFunction {
             Area& area = area_of(h);
             if (function != "update_spacing_level") throw_undefined_handler_function(function, "AreaOfInterest");
             return trigger_function<>("AreaOfInterest.update_spacing_level", [&area] { ++area.tracker.monitor; });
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
    EXPECT_EQ(handlers.handler_object<Tracker>([]() -> std::shared_ptr<Tracker> { return nullptr; }).monitor, 2);

    EXPECT_EQ(message_of([&] { handlers.get_handler_func("MonitorTracker", "Change_Monitor"); }),
              "Attempt to get an undefined event handler function:Change_Monitor from MonitorTracker");
}

}  // namespace
}  // namespace corvalo
