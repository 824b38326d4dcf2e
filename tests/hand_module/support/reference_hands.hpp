#pragma once
// MediaPipe's reference hands for the test pictures, and the measure of agreement with them.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hand_module/tracking/hand_landmarks.hpp"

namespace corvalo::testing {

struct ReferenceHand {
    std::string handedness;
    hand_tracking::HandLandmarks landmarks;
};

struct ReferencePicture {
    std::filesystem::path image;  // the picture in the test data folder
    std::vector<ReferenceHand> hands;
};

// The test data folder, or an empty path when it is absent.
inline std::filesystem::path testdata_folder() {
    const std::filesystem::path folder(CORVALO_TESTDATA_DIR);
    return std::filesystem::is_directory(folder / "reference" / "mediapipe") ? folder : std::filesystem::path();
}

// Every picture with a reference hands file, in name order.
inline std::vector<ReferencePicture> reference_pictures(const std::filesystem::path& testdata) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testdata / "reference" / "mediapipe")) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".hands.json")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<ReferencePicture> pictures;
    for (const auto& file : files) {
        std::ifstream in(file);
        const nlohmann::json json = nlohmann::json::parse(in);
        ReferencePicture picture{testdata / json.at("image").get<std::string>(), {}};
        const auto& landmarks = json.at("multiHandLandmarks");
        const auto& handedness = json.at("multiHandedness");
        for (std::size_t h = 0; h < landmarks.size(); ++h) {
            ReferenceHand hand{handedness.at(h).at("label").get<std::string>(), {}};
            for (std::size_t i = 0; i < hand.landmarks.size(); ++i) {
                const auto& point = landmarks.at(h).at(i);
                hand.landmarks[i] = {point.at("x").get<float>(), point.at("y").get<float>(),
                                     point.at("z").get<float>()};
            }
            picture.hands.push_back(std::move(hand));
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Mean distance in pixels between corresponding x, y landmarks, divided by the larger side.
inline double mean_landmark_error(const hand_tracking::HandLandmarks& a, const hand_tracking::HandLandmarks& b,
                                  int width, int height) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += std::hypot((a[i].x - b[i].x) * width, (a[i].y - b[i].y) * height);
    }
    return sum / static_cast<double>(a.size()) / std::max(width, height);
}

}  // namespace corvalo::testing
