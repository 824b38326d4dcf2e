#pragma once
// A drawn face of 68 points whose measures are round numbers: jaw width 160, mouth width ratio 0.25,
// eye-to-eyebrow distance 0.125, mouth aspect ratio 0.4, eye aspect ratio 2/3 for both eyes, head
// turn ratio 2/3; nose point [0.35, 0.55].

#include <map>
#include <memory>
#include <string>

#include "core/bodypart_data.hpp"

namespace corvalo::testing {

using FacePoints = std::map<int, Coordinates>;

inline FacePoints drawn_face() {
    FacePoints points;
    for (int i = 0; i < 68; ++i) points[i] = {double(i), 300.0 + i};  // apart from every point below
    const auto eye = [&](int first, double x) {
        const double shape[6][2] = {{0, 0}, {1, -1}, {2, -1}, {3, 0}, {2, 1}, {1, 1}};
        for (int k = 0; k < 6; ++k) points[first + k] = {x + 10 * shape[k][0], 100 + 10 * shape[k][1]};
    };
    eye(36, 50);
    eye(42, 130);
    points[3] = {80, 150};
    points[13] = {180, 150};
    points[15] = {240, 150};
    points[33] = {120, 150};
    points[49] = {100, 190};
    points[55] = {140, 190};
    // 20 pixels above eye points 38, 39, 45 and 44.
    points[20] = {70, 70};
    points[21] = {80, 80};
    points[25] = {160, 80};
    points[24] = {150, 70};
    points[60] = {100, 200};
    points[64] = {140, 200};
    points[61] = {110, 195};
    points[67] = {110, 205};
    points[62] = {120, 194};
    points[66] = {120, 206};
    points[63] = {130, 195};
    points[65] = {130, 205};
    return points;
}

// The landmark map the detector would store for the points.
inline std::shared_ptr<BodypartData> face_landmarks(const FacePoints& points, Coordinates nose_point = {0.35, 0.55}) {
    auto landmarks = std::make_shared<BodypartData>();
    for (const auto& [index, point] : points) landmarks->set(std::to_string(index), point);
    landmarks->set("nose_point", std::move(nose_point));
    return landmarks;
}

}  // namespace corvalo::testing
