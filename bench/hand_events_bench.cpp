// One frame pass with the scroll, zoom, palm height and gesture combination events all active on
// two fake hands: the events' own cost per frame, beside the engine's (model_bench).

#include <benchmark/benchmark.h>

#include <sstream>

#include "core/model.hpp"
#include "gesture_events/gesture_combination_event.hpp"
#include "gesture_events/palm_height_change_event.hpp"
#include "gesture_events/scroll_zoom_events.hpp"
#include "support/fake_recognition.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"

namespace corvalo {
namespace {

// Sets an upright hand at column x, with wrist, middle finger joints and middle tip in one
// vertical line. The index tip lies 0.02 across and 0.01 down from the middle tip, so the two
// fingertips are about 0.022 apart.
void place_hand(testing::FakeScene& scene, const std::string& hand, double x) {
    auto& landmarks = scene.landmarks[hand];
    landmarks["wrist"] = {x, 0.8, 0};
    landmarks["middle_base"] = {x, 0.55, 0};
    landmarks["middle_upperj"] = {x, 0.3, 0};
    landmarks["middle_tip"] = {x, 0.2, 0};
    landmarks["index_tip"] = {x + 0.02, 0.21, 0};
}

void BM_HandEventsFrame(benchmark::State& state) {
    // Declared before the model and the events, so the folder is destroyed after them.
    testing::TemporaryDataFolder folder;
    folder.write("config.json", R"({"events": {"scroll": {"index_middle_distance_threshold": 0.35,
                                                          "frames_for_switch": 3},
                                               "palm_height_change": {"levels": [0.0, 0.22, 0.32],
                                                                      "frames_for_switch": 10}}})");
    Config::_reset();
    std::ostringstream diagnostics;
    Model model(diagnostics);
    auto scene = std::make_shared<testing::FakeScene>();
    // Each name serves twice: as a state the fake hands show and as a gesture that requires that
    // state to be true.
    const std::map<std::string, bool> shown = {{"scroll", true}, {"index_pinch", true}, {"facing_camera", true}};
    scene->show("Right", shown);
    scene->show("Left", shown);
    // The left hand gets its landmarks only in the loop, before the first frame is processed.
    place_hand(*scene, "Right", 0.3);
    model.add_module("hand", std::make_shared<Module>(testing::fake_module_kind(scene)));
    for (const auto& [name, state_wanted] : shown) model.add_gesture("hand", name, {{name, true}});

    std::int64_t calls = 0;
    const TriggerFunction count = [&calls](const TriggerArguments&) { ++calls; };
    const BodypartNames right = {{"Right", "hand"}};
    const BodypartNames both = {{"Right", "dom_hand"}, {"Left", "off_hand"}};
    NamedEvents events;
    // The trigger and body parts are set before the event is moved into the map; a repeated name
    // would replace the earlier event.
    const auto add = [&](const std::string& name, std::shared_ptr<GestureEvent> event, const std::string& trigger,
                         const BodypartNames& bodyparts) {
        event->set_trigger_functions({{trigger, count}});
        event->set_bodypart_names(bodyparts);
        events.insert_or_assign(name, std::move(event));
    };
    add("scroll", std::make_shared<ScrollEvent>(), "scroll", right);
    add("zoom", std::make_shared<ZoomEvent>(), "zoom", both);
    add("palm", std::make_shared<PalmHeightChangeEvent>(0), "level_change", right);
    // The keys of the desired states must match the labels in `both`, where the right hand is
    // dom_hand.
    add("combination",
        std::make_shared<GesturesActiveEvent>(
            DesiredGestureStates{{"dom_hand", {{"index_pinch", true}}}, {"off_hand", {{"index_pinch", true}}}}, 30),
        "active", both);
    model.switch_events({}, events);

    const cv::Mat frame(8, 8, CV_8UC3, cv::Scalar(10, 20, 30));
    double left_x = 0.6;
    for (auto _ : state) {
        // The first frame has 0.62. Past 0.9 the hand jumps back to 0.6, so the gap to the right
        // hand at 0.3 falls from about 0.6 to 0.3 in that one frame.
        left_x = left_x > 0.9 ? 0.6 : left_x + 0.02;  // the hands move apart: a zoom every frame
        place_hand(*scene, "Left", left_x);
        benchmark::DoNotOptimize(model.process_frame(frame));
    }
    // An average over all four events' triggers, which need not be whole: 5 calls in 2 frames give
    // 2.5.
    state.counters["trigger_calls_per_frame"] =
        benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_HandEventsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvalo
