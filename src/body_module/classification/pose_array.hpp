#pragma once
// One body pose as 33 rows of x, y and z, in the order of the body landmark names.

#include <array>
#include <cstddef>

namespace corvalo {

inline constexpr std::size_t pose_landmark_count = 33;
using PoseArray = std::array<std::array<float, 3>, pose_landmark_count>;

}  // namespace corvalo
