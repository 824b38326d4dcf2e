#pragma once
// Small body poses and pose sample lines for tests.

#include <sstream>
#include <string>

#include "body_module/classification/pose_array.hpp"

namespace corvalo::testing {

inline constexpr std::size_t left_knee_row = 25;

// Hips at (110, 200) and (90, 200), shoulders 20 above them, every other point at (100, 200):
// the pose size is 50, so one pixel is 2 units of the embedding.
inline PoseArray small_pose() {
    PoseArray pose;
    pose.fill({100.f, 200.f, 0.f});
    pose[23] = {110.f, 200.f, 0.f};
    pose[24] = {90.f, 200.f, 0.f};
    pose[11] = {110.f, 180.f, 0.f};
    pose[12] = {90.f, 180.f, 0.f};
    return pose;
}

// The pose with the left knee moved by (dx, 0, dz).
inline PoseArray knee_moved(float dx, float dz) {
    PoseArray pose = small_pose();
    pose[left_knee_row][0] += dx;
    pose[left_knee_row][2] += dz;
    return pose;
}

// One line of a sample file: the name, then the 99 coordinates.
inline std::string sample_line(const std::string& name, const PoseArray& pose) {
    std::ostringstream line;
    line << name;
    for (const auto& row : pose) {
        for (float value : row) line << ',' << value;
    }
    return line.str() + "\n";
}

// `count` sample lines of the pose, named prefix0, prefix1, ...
inline std::string sample_lines(int count, const std::string& prefix, const PoseArray& pose) {
    std::string text;
    for (int i = 0; i < count; ++i) text += sample_line(prefix + std::to_string(i), pose);
    return text;
}

}  // namespace corvalo::testing
