// corvalo_landmarks hand|head IMAGE...: prints, one JSON object a line, the landmarks that the
// module's detector stores for each picture taken as a camera frame (not mirrored again), with a
// fresh detector (no tracking state) for every picture; then, for each body part found, the states
// of every primitive of the module's position class under the shipped config.json, and the gestures
// of that module in the shipped gestures.json that hold.
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "core/gesture_factory.hpp"
#include "core/landmark_detector.hpp"
#include "core/raw_data.hpp"
#include "hand_module/hand_landmark_detector.hpp"
#include "hand_module/hand_position.hpp"
#include "head_module/head_landmark_detector.hpp"
#include "head_module/head_position.hpp"
#include "tools/json_editors/gesture_editor.hpp"

namespace {

using corvalo::LandmarkDetector;
using Json = nlohmann::ordered_json;

struct ModuleTools {
    std::function<std::unique_ptr<LandmarkDetector>()> detector;
    corvalo::PositionClass position_class;
    std::function<const std::vector<std::string>&()> primitive_names;
};

const std::map<std::string, ModuleTools>& modules() {
    static const std::map<std::string, ModuleTools> table = {
        {"hand",
         {[] { return std::make_unique<corvalo::HandLandmarkDetector>(); },
          corvalo::position_class<corvalo::HandPosition>(), corvalo::HandPosition::primitive_names}},
        {"head",
         {[] { return std::make_unique<corvalo::HeadLandmarkDetector>(); },
          corvalo::position_class<corvalo::HeadPosition>(), corvalo::HeadPosition::primitive_names}},
    };
    return table;
}

Json raw_data_json(const corvalo::RawData& raw_data) {
    Json parts = Json::object();
    for (const std::string& part : raw_data.get_bodyparts()) {
        Json landmarks = Json::object();
        for (const auto& [name, coordinates] : *raw_data.get_data(part)) landmarks[name] = coordinates;
        parts[part] = std::move(landmarks);
    }
    return parts;
}

Json primitives_json(const corvalo::Position& position, const std::vector<std::string>& names) {
    Json states = Json::object();
    for (const std::string& name : names) {
        const corvalo::PrimitiveState state = position.get_primitive(name);
        states[name] = state ? Json(*state) : Json();
    }
    return states;
}

// Every gesture of the module's shipped definitions that one of the positions holds.
Json gestures_json(const std::string& module, const std::vector<std::shared_ptr<const corvalo::Position>>& positions) {
    Json held = Json::array();
    const corvalo::GestureDefinitions definitions = corvalo::GestureEditor().get_all_data();
    const auto gestures = definitions.find(module);
    if (gestures == definitions.end()) return held;
    for (const auto& [name, primitives] : gestures->second) {
        const corvalo::GestureFactory factory(name, corvalo::gesture_class<corvalo::Gesture>(), primitives);
        for (const auto& position : positions) {
            if (!factory._check_position(position.get())) continue;
            held.push_back(name);
            break;
        }
    }
    return held;
}

int usage() {
    std::string kinds;
    for (const auto& [kind, tools] : modules()) kinds += (kinds.empty() ? "" : "|") + kind;
    std::fprintf(stderr, "usage: corvalo_landmarks %s IMAGE...\n", kinds.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const auto module = modules().find(argv[1]);
    if (module == modules().end()) return usage();
    const ModuleTools& tools = module->second;
    try {
        for (int i = 2; i < argc; ++i) {
            const std::string path = argv[i];
            const cv::Mat frame = cv::imread(path, cv::IMREAD_COLOR);
            if (frame.empty()) {
                std::fprintf(stderr, "corvalo_landmarks: cannot read the picture %s\n", path.c_str());
                return 1;
            }
            corvalo::RawData raw_data;
            tools.detector()->get_raw_data(raw_data, frame);
            Json primitives = Json::object();
            std::vector<std::shared_ptr<const corvalo::Position>> positions;
            for (const std::string& part : raw_data.get_bodyparts()) {
                positions.push_back(tools.position_class(raw_data.get_data(part), std::nullopt));
                primitives[part] = primitives_json(*positions.back(), tools.primitive_names());
            }
            const Json line = {{"image", path},
                               {"width", frame.cols},
                               {"height", frame.rows},
                               {"raw_data", raw_data_json(raw_data)},
                               {"primitives", std::move(primitives)},
                               {"gestures", gestures_json(module->first, positions)}};
            std::printf("%s\n", line.dump().c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvalo_landmarks: %s\n", error.what());
        return 1;
    }
    return 0;
}
