/*
 * Takes the raw landmark tensor to frame coordinates in two steps: decode_landmarks scales it to
 * fractions of the crop, then project_landmarks turns and places each point.
 */
#include "hand_module/tracking/landmark_projection.hpp"

#include <cmath>

namespace corvalo::hand_tracking {

HandLandmarks decode_landmarks(const float* tensor, const LandmarkDecoding& decoding) {
    HandLandmarks landmarks;
    for (Landmark& l : landmarks) {
        // For a 224 crop and normalize_z 0.4, x = 112 becomes 0.5 and z = 44.8 becomes 0.2 / 0.4 =
        // 0.5.
        l = {tensor[0] / decoding.crop_width, tensor[1] / decoding.crop_height,
             tensor[2] / decoding.crop_width / decoding.normalize_z};
        tensor += 3;
    }
    return landmarks;
}

Landmark project_point(const Landmark& crop_point, const NormalizedRect& region) {
    const float c = std::cos(region.rotation), s = std::sin(region.rotation);
    const float u = crop_point.x - 0.5f;
    const float v = crop_point.y - 0.5f;
    // Turns about the crop's centre, then scales: at 90 degrees the middle of the right edge lands
    // half the height below the centre.
    return {(c * u - s * v) * region.width + region.x_center, (s * u + c * v) * region.height + region.y_center,
            crop_point.z * region.width};
}

HandLandmarks project_landmarks(const HandLandmarks& crop_landmarks, const NormalizedRect& region) {
    HandLandmarks projected;
    for (std::size_t i = 0; i < crop_landmarks.size(); ++i) projected[i] = project_point(crop_landmarks[i], region);
    return projected;
}

}  // namespace corvalo::hand_tracking
