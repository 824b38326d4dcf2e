// corvalo_landmarks hand|head|body IMAGE...: prints, one JSON object a line, the landmarks that the
// module's detector stores for each picture taken as a camera frame (not mirrored again), with a
// fresh detector (no tracking state) for every picture; the primitive states its position class
// computes with the data folder's config.json, and the module's gestures of gestures.json that hold.
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "body_module/body_landmark_detector.hpp"
#include "body_module/body_module.hpp"
#include "body_module/body_position.hpp"
#include "core/gesture_factory.hpp"
#include "core/landmark_detector.hpp"
#include "core/module.hpp"
#include "core/raw_data.hpp"
#include "hand_module/hand_landmark_detector.hpp"
#include "hand_module/hand_module.hpp"
#include "head_module/head_landmark_detector.hpp"
#include "head_module/head_module.hpp"
#include "head_module/head_position.hpp"
#include "tools/json_editors/gesture_editor.hpp"

namespace {

using corvalo::LandmarkDetector;
using Json = nlohmann::ordered_json;

// One row of the module table. The members are functions, so building the table creates no
// detector, and each call of `detector` gives a new one with no state from an earlier picture.
struct Kind {
    std::function<std::unique_ptr<LandmarkDetector>()> detector;
    std::function<corvalo::ModuleKind()> module_kind;
    // Brings up the class-wide data the positions need, afresh for each picture.
    std::function<void()> prepare = [] {};
    // The primitives to compute: none asks for all where the position class computes all for none.
    std::function<corvalo::UsedPrimitives()> every_primitive = [] { return std::nullopt; };
};

// Names every head primitive explicitly, because the default of `Kind`, an empty optional, is not
// used for this module.
corvalo::UsedPrimitives every_head_primitive() {
    const auto& names = corvalo::HeadPosition::primitive_names();
    return corvalo::PrimitiveNames(names.begin(), names.end());
}

// Built on the first call and kept until exit, so the iterator that main holds stays valid. The
// keys serve as the command-line word and also as the module name under which recognise looks up
// gestures.
const std::map<std::string, Kind>& kinds() {
    static const std::map<std::string, Kind> table = {
        {"hand", {[] { return std::make_unique<corvalo::HandLandmarkDetector>(); }, corvalo::HandModule::kind}},
        {"head",
         {[] { return std::make_unique<corvalo::HeadLandmarkDetector>(); }, corvalo::HeadModule::kind, [] {},
          every_head_primitive}},
        {"body",
         {[] { return std::make_unique<corvalo::BodyLandmarkDetector>(); }, corvalo::BodyModule::kind,
          [] { corvalo::BodyPosition::load_class_data(std::cerr); }}},
    };
    return table;
}

// Nests the result as body part, then landmark name, then coordinates. The ordered JSON type keeps
// the order in which the raw data yields them.
Json raw_data_json(const corvalo::RawData& raw_data) {
    Json parts = Json::object();
    for (const std::string& part : raw_data.get_bodyparts()) {
        Json landmarks = Json::object();
        for (const auto& [name, coordinates] : *raw_data.get_data(part)) landmarks[name] = coordinates;
        parts[part] = std::move(landmarks);
    }
    return parts;
}

// A state without a value becomes null, which keeps it apart from a primitive that was computed as
// false.
Json state_json(corvalo::PrimitiveState state) { return state ? Json(*state) : Json(nullptr); }

// The positions of the module's body parts found in the picture, and what they say.
struct Recognition {
    // Explicit empty containers make a picture with no findings print {} and []; a default Json
    // would print null.
    Json primitives = Json::object();
    Json gestures = Json::array();
};

// Works in two passes: the first builds a position for each tracked part and records its
// primitives, the second tests the module's gestures against those same positions.
Recognition recognise(const std::string& module_name, const corvalo::ModuleKind& kind,
                      const corvalo::UsedPrimitives& used, const corvalo::RawData& raw_data) {
    std::map<std::string, std::shared_ptr<const corvalo::Position>> positions;
    Recognition recognition;
    for (const std::string& part : raw_data.get_bodyparts()) {
        // A part the module has no tracker for still shows up in raw_data, but gets no primitives
        // and can't satisfy a gesture.
        if (!kind.tracker_names.contains(part)) continue;
        const auto position = kind.position_class(raw_data.get_data(part), used);
        Json states = Json::object();
        for (const std::string& name : position->get_primitives_names()) states[name] = state_json(position->get_primitive(name));
        recognition.primitives[part] = std::move(states);
        positions.emplace(part, position);
    }
    // The definitions are fetched again for each picture, since recognise runs once per picture.
    const auto definitions = corvalo::GestureEditor().get_all_data();
    const auto module_gestures = definitions.find(module_name);
    // A module without defined gestures still reports its primitives, with an empty gesture list.
    if (module_gestures == definitions.end()) return recognition;
    for (const auto& [gesture, primitives] : module_gestures->second) {
        const corvalo::GestureFactory factory(gesture, kind.gesture_class, primitives);
        for (const auto& [part, position] : positions) {
            if (!factory._check_position(position.get())) continue;
            recognition.gestures.push_back(gesture);
            // One matching part is enough. If two parts both satisfy a gesture, the first in name
            // order ends the loop and the gesture is listed once.
            break;
        }
    }
    return recognition;
}

// Status 2 marks a wrong command line, while main returns 1 for failures during the work. The map
// sorts its keys, so the names read body|hand|head.
int usage() {
    std::string names;
    for (const auto& [name, kind] : kinds()) names += (names.empty() ? "" : "|") + name;
    std::fprintf(stderr, "usage: corvalo_landmarks %s IMAGE...\n", names.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const auto kind = kinds().find(argv[1]);
    if (kind == kinds().end()) return usage();
    try {
        for (int i = 2; i < argc; ++i) {
            const std::string path = argv[i];
            const cv::Mat frame = cv::imread(path, cv::IMREAD_COLOR);
            if (frame.empty()) {
                std::fprintf(stderr, "corvalo_landmarks: cannot read the picture %s\n", path.c_str());
                // The first unreadable picture ends the run; lines for the pictures before it have
                // already been printed.
                return 1;
            }
            // Must come before recognise, which constructs the positions that depend on this
            // class-wide data.
            kind->second.prepare();
            corvalo::RawData raw_data;
            // The detector is a temporary that dies at the end of this statement, so only
            // `raw_data` carries its result onward.
            kind->second.detector()->get_raw_data(raw_data, frame);
            const Recognition recognition = recognise(kind->first, kind->second.module_kind(), kind->second.every_primitive(), raw_data);
            const Json line = {{"image", path},
                               {"width", frame.cols},
                               {"height", frame.rows},
                               {"raw_data", raw_data_json(raw_data)},
                               {"primitives", recognition.primitives},
                               {"gestures", recognition.gestures}};
            // dump() without an indent puts the whole object on one line and escapes line breaks
            // inside strings, which keeps one line per picture.
            std::printf("%s\n", line.dump().c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvalo_landmarks: %s\n", error.what());
        return 1;
    }
    return 0;
}
