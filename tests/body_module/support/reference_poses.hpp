#pragma once
// MediaPipe's reference poses for the test pictures.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "body_module/tracking/pose_landmarks.hpp"
#include "hand_module/support/reference_hands.hpp"

namespace corvalo::testing {

struct ReferencePose {
    std::filesystem::path image;                       // the picture in the test data folder
    std::optional<body_tracking::BodyLandmarks> body;  // none when MediaPipe found no body
};

// Every picture with a reference pose file, in name order.
inline std::vector<ReferencePose> reference_poses(const std::filesystem::path& testdata) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testdata / "reference" / "mediapipe")) {
        if (entry.path().filename().string().ends_with(".pose.json")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<ReferencePose> poses;
    for (const auto& file : files) {
        std::ifstream in(file);
        const nlohmann::json json = nlohmann::json::parse(in);
        ReferencePose pose{testdata / json.at("image").get<std::string>(), std::nullopt};
        const auto& landmarks = json.at("poseLandmarks");
        if (landmarks.is_array() && !landmarks.empty()) {
            body_tracking::BodyLandmarks body;
            for (std::size_t i = 0; i < body.size(); ++i) {
                const auto& p = landmarks.at(i);
                body[i] = {p.at("x").get<float>(), p.at("y").get<float>(), p.at("z").get<float>(),
                           p.at("visibility").get<float>(), 0.f};
            }
            pose.body = body;
        }
        poses.push_back(std::move(pose));
    }
    return poses;
}

inline bool inside_picture(const body_tracking::PoseLandmark& l) {
    return l.x >= 0.f && l.x <= 1.f && l.y >= 0.f && l.y <= 1.f;
}

// Mean x-y distance in pixels between corresponding landmarks, divided by the larger side; over
// the landmarks that the reference `a` places inside the picture when `inside_only` (0 when there
// are none).
inline double mean_pose_error(const body_tracking::BodyLandmarks& a, const body_tracking::BodyLandmarks& b, int width,
                              int height, bool inside_only = false) {
    double sum = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (inside_only && !inside_picture(a[i])) continue;
        sum += std::hypot((a[i].x - b[i].x) * width, (a[i].y - b[i].y) * height);
        ++count;
    }
    return count ? sum / count / std::max(width, height) : 0.0;
}

}  // namespace corvalo::testing
