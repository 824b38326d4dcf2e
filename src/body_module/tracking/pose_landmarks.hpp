#pragma once
// The landmarks of one body in MediaPipe's pose index order.

#include <array>

namespace corvalo::body_tracking {

// x and y are fractions of the frame's (or, before projection, the crop's) width and height, not
// clamped; z is the relative depth in roughly the units of x; visibility and presence are
// probabilities.
struct PoseLandmark {
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;
    float visibility = 0.f;
    float presence = 0.f;
};

// The 33 body points followed by the two points the next crop is made from (the hips' centre and
// a point giving the body's size and rotation); the model's last four points are not used.
inline constexpr int body_landmark_count = 33;
inline constexpr int auxiliary_landmark_count = 2;
inline constexpr int model_landmark_count = 39;
using ModelLandmarks = std::array<PoseLandmark, model_landmark_count>;
using BodyLandmarks = std::array<PoseLandmark, body_landmark_count>;
using AuxiliaryLandmarks = std::array<PoseLandmark, auxiliary_landmark_count>;

}  // namespace corvalo::body_tracking
