#pragma once
// Drives real events through the Model's frame order on a fake hand module, frame by frame.
//
// Each gesture name is also the name of the one primitive it requires (true). A frame says which
// gestures each hand shows; a hand that is not named is not found in that frame. Every trigger call
// of the events is recorded with its arguments, and each frame returns the calls made in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/model.hpp"
#include "gesture_events/simple_gesture_event.hpp"
#include "support/fake_recognition.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"

namespace corvalo::testing {

struct TriggerCall {
    std::string type;
    TriggerArguments args;

    bool operator==(const TriggerCall&) const = default;
};

inline void PrintTo(const TriggerCall& call, std::ostream* out) {
    *out << call.type;
    for (const auto& arg : call.args) {
        if (const auto* number = std::get_if<double>(&arg)) *out << " " << *number;
        if (const auto* text = std::get_if<std::string>(&arg)) *out << " " << *text;
    }
}

using TriggerCalls = std::vector<TriggerCall>;
// Hand ("Left", "Right") -> the gestures it shows.
using HandGestures = std::map<std::string, std::set<std::string>>;

struct Frame {
    HandGestures shows;
    TriggerCalls calls;  // the trigger calls this frame must give
};
using Frames = std::vector<Frame>;

// `count` copies of the frame.
inline Frames repeated(const Frame& frame, std::size_t count) { return Frames(count, frame); }

inline Frames joined(std::initializer_list<Frames> parts) {
    Frames all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class EventFrames : public ::testing::Test {
protected:
    EventFrames() { write_config(30); }

    // The configuration the events read, taking effect for the events built afterwards.
    void write_config(int frames_for_switch) const {
        write_events_config(R"({"click_press": {"frames_for_press": 3}, "idle_state_change": {"frames_for_switch": )" +
                            std::to_string(frames_for_switch) + "}}");
    }
    // config.json with `events` as its "events" member.
    void write_events_config(const std::string& events) const {
        Config::_reset();
        folder.write("config.json", R"({"events": )" + events + "}");
    }

    // Puts the gestures on a module of that name and body parts instead of "hand" ("Left", "Right").
    void use_module(const std::string& name, std::set<std::string> tracker_names) {
        module_name = name;
        module_options.tracker_names = std::move(tracker_names);
    }

    // One gesture per name on the module, which is added first when the model lacks it (as after
    // removing the last event that used it).
    void add_gestures(const std::set<std::string>& gesture_names) {
        const auto modules = model.get_module_names();
        if (std::ranges::find(modules, module_name) == modules.end()) {
            model.add_module(module_name, std::make_shared<Module>(fake_module_kind(scene, module_options)));
        }
        for (const auto& name : gesture_names) {
            model.add_gesture(module_name, name, {{name, true}});
            known_gestures.insert(name);
        }
    }

    // Binds a recording function to each trigger type, maps the body parts and switches the event in.
    void add_event(const std::shared_ptr<SimpleGestureEvent>& event, const std::set<std::string>& bound,
                   const BodypartNames& bodyparts = {{"Right", "hand"}}) {
        TriggerFunctions functions;
        for (const auto& type : bound) {
            functions[type] = [this, type](const TriggerArguments& args) { calls.push_back({type, args}); };
        }
        event->set_trigger_functions(functions);
        event->set_bodypart_names(bodyparts);
        model.switch_events({}, {{"event" + std::to_string(++events_added), event}});
    }

    // Removes every event added (force_deactivate first) and returns the calls made meanwhile.
    TriggerCalls remove_events() {
        calls.clear();
        std::set<std::string> names;
        for (int i = 1; i <= events_added; ++i) names.insert("event" + std::to_string(i));
        model.switch_events(names, {});
        events_added = 0;
        return calls;
    }

    // Shows the hands' gestures for one frame and returns the trigger calls made in it.
    TriggerCalls run_frame(const HandGestures& shows) {
        scene->bodyparts.clear();
        for (const auto& [hand, gestures] : shows) {
            auto& primitives = scene->bodyparts[hand];
            for (const auto& name : known_gestures) primitives[name] = gestures.contains(name);
        }
        calls.clear();
        model.process_frame(image);
        return calls;
    }

    // Runs the frames in order and checks each one's calls.
    void expect_frames(const Frames& frames) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(run_frame(frames[i].shows), frames[i].calls) << "frame " << i + 1;
        }
    }

    // The fake module that add_gestures creates: its name and the options of its kind (its clock,
    // say); the hand module's by default.
    std::string module_name = "hand";
    FakeKindOptions module_options;
    TemporaryDataFolder folder;
    std::ostringstream diagnostics;
    Model model{diagnostics};
    std::shared_ptr<FakeScene> scene = std::make_shared<FakeScene>();
    TriggerCalls calls;

private:
    std::set<std::string> known_gestures;
    int events_added = 0;
    cv::Mat image = cv::Mat(4, 4, CV_8UC3, cv::Scalar(0, 0, 0));
};

}  // namespace corvalo::testing
