// corvalo_landmarks hand IMAGE...: prints, one JSON object a line, the landmarks that the module's
// detector stores for each picture taken as a camera frame (not mirrored again), with a fresh
// detector (no tracking state) for every picture.
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "core/landmark_detector.hpp"
#include "core/raw_data.hpp"
#include "hand_module/hand_landmark_detector.hpp"

namespace {

using corvalo::LandmarkDetector;
using DetectorFactory = std::function<std::unique_ptr<LandmarkDetector>()>;

const std::map<std::string, DetectorFactory>& detectors() {
    static const std::map<std::string, DetectorFactory> table = {
        {"hand", [] { return std::make_unique<corvalo::HandLandmarkDetector>(); }},
    };
    return table;
}

nlohmann::ordered_json raw_data_json(const corvalo::RawData& raw_data) {
    nlohmann::ordered_json parts = nlohmann::ordered_json::object();
    for (const std::string& part : raw_data.get_bodyparts()) {
        nlohmann::ordered_json landmarks = nlohmann::ordered_json::object();
        for (const auto& [name, coordinates] : *raw_data.get_data(part)) landmarks[name] = coordinates;
        parts[part] = std::move(landmarks);
    }
    return parts;
}

int usage() {
    std::string kinds;
    for (const auto& [kind, factory] : detectors()) kinds += (kinds.empty() ? "" : "|") + kind;
    std::fprintf(stderr, "usage: corvalo_landmarks %s IMAGE...\n", kinds.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const auto kind = detectors().find(argv[1]);
    if (kind == detectors().end()) return usage();
    try {
        for (int i = 2; i < argc; ++i) {
            const std::string path = argv[i];
            const cv::Mat frame = cv::imread(path, cv::IMREAD_COLOR);
            if (frame.empty()) {
                std::fprintf(stderr, "corvalo_landmarks: cannot read the picture %s\n", path.c_str());
                return 1;
            }
            corvalo::RawData raw_data;
            kind->second()->get_raw_data(raw_data, frame);
            const nlohmann::ordered_json line = {
                {"image", path}, {"width", frame.cols}, {"height", frame.rows}, {"raw_data", raw_data_json(raw_data)}};
            std::printf("%s\n", line.dump().c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvalo_landmarks: %s\n", error.what());
        return 1;
    }
    return 0;
}
