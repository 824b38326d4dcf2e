#pragma once
// The 21 landmarks of one hand in MediaPipe's index order.

#include <array>

namespace corvalo::hand_tracking {

// x and y are fractions of the frame's width and height (not clamped); z is the relative depth,
// in roughly the units of x, smaller nearer the camera.
struct Landmark {
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;
};

inline constexpr int hand_landmark_count = 21;
using HandLandmarks = std::array<Landmark, hand_landmark_count>;

}  // namespace corvalo::hand_tracking
