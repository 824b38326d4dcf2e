// The body events bound to their handlers through the registry, driven frame by frame by the
// engine on a fake body module: the keys and clicks on the recording back end and the overlay
// updates, in order.

#include <gtest/gtest.h>

#include "body_handler_fixture.hpp"
#include "core/model.hpp"
#include "gesture_events/body_events.hpp"
#include "support/fake_recognition.hpp"
#include "support/manual_clock.hpp"

namespace corvalo {
namespace {

using recording::RecordedCall;
using testing::left_click;
using testing::space_down;
using testing::space_up;

class BodyActionsThroughTheEngine : public testing::BodyHandlerTest {
protected:
    // Binds the four triggers to the handler's functions and switches the event in.
    void add_event(const std::shared_ptr<SimpleGestureEvent>& event, const std::string& handler_name,
                   const std::string& clear_function, const std::vector<std::string>& gestures) {
        event->set_trigger_functions({{"triggered", function(handler_name, "trigger_action")},
                                      {"held", function(handler_name, "held_action")},
                                      {"released", function(handler_name, "release_action")},
                                      {"clear", function(handler_name, clear_function)}});
        event->set_bodypart_names({{"body", "body"}});
        testing::FakeKindOptions options;
        options.tracker_names = {"body"};
        options.clock = clock;
        model.add_module("body", std::make_shared<Module>(testing::fake_module_kind(scene, options)));
        for (const auto& name : gestures) model.add_gesture("body", name, {{name, true}});
        model.switch_events({}, {{"body_event", event}});
        gesture_names = gestures;
    }

    // One frame 0.25 s after the last, the body showing these gestures.
    void frame(const std::set<std::string>& shown) {
        clock->advance(0.25);
        auto& primitives = scene->bodyparts["body"];
        for (const auto& name : gesture_names) primitives[name] = shown.contains(name);
        model.process_frame(image);
    }

    // Removes the event, then lets the handler run what it queued.
    void remove_event_and_finish() {
        model.switch_events({"body_event"}, {});
        finish();
    }

    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>(0.0);
    std::shared_ptr<testing::FakeScene> scene = std::make_shared<testing::FakeScene>();
    std::ostringstream model_diagnostics;
    Model model{model_diagnostics};
    std::vector<std::string> gesture_names;
    cv::Mat image = cv::Mat(4, 4, CV_8UC3, cv::Scalar(0, 0, 0));
};

TEST_F(BodyActionsThroughTheEngine, SquatsHoldTheKeyOnEverySecondRepetitionAndTheTallyCounts) {
    add_event(std::make_shared<ExerciseEvent>("squat", std::vector<std::string>{"squating_down"}, "key_down", 2,
                                              "space", clock),
              "ExerciseActions", "clear_exercise_display", {"squating_down"});
    for (const auto& shown : std::vector<std::set<std::string>>{{}, {"squating_down"}, {}, {"squating_down"}, {}}) {
        frame(shown);
    }
    remove_event_and_finish();
    // The first repetition does not match: only its release lets the key up.
    EXPECT_EQ(inputs(), (std::vector<RecordedCall>{space_up, space_down, space_down, space_up}));
    EXPECT_EQ(overlay_updates("exercise_display_element", "exericses_repeats_dict"),
              (std::vector<Json>{Json::parse(R"({"squating": 0, "walking": 0})"),
                                 Json::parse(R"({"squating": 1, "walking": 0})"),
                                 Json::parse(R"({"squating": 2, "walking": 0})"), Json::object()}));
    EXPECT_EQ(diagnostics.str(), "TRIGGERED\nRELEASED\nTRIGGERED\nRELEASED\n");
}

TEST_F(BodyActionsThroughTheEngine, ARaisedWristTurnsItsCircleGreenAndClicksWhenItLeaves) {
    add_event(std::make_shared<ExtremityTriggerEvent>(std::vector<std::string>{"left_hand_raised_triggered"},
                                                      "left_click", std::nullopt, clock),
              "ExtremityActions", "clear_extremity_circles", {"left_hand_raised_triggered"});
    frame({});
    frame({"left_hand_raised_triggered"});
    frame({"left_hand_raised_triggered"});
    frame({});
    remove_event_and_finish();
    EXPECT_EQ(inputs(), (std::vector<RecordedCall>{left_click}));
    const auto left = [](bool activated, std::int64_t repeats) {
        return Json{{"left_hand_raised", Json::array({Json::array({120, 80}), activated, repeats})},
                    {"right_hand_raised", Json::array({Json::array({520, 80}), false, 0})}};
    };
    EXPECT_EQ(overlay_updates("extremity_circles_element", "extremity_circles_dict"),
              (std::vector<Json>{left(false, 0), left(true, 0), left(false, 1),
                                 // the removal resets the circles and empties the overlay
                                 left(false, 0), Json::object()}));
}

}  // namespace
}  // namespace corvalo
