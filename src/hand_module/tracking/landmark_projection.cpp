#include "hand_module/tracking/landmark_projection.hpp"

#include <cmath>

namespace corvalo::hand_tracking {

HandLandmarks decode_landmarks(const float* tensor, const LandmarkDecoding& decoding) {
    HandLandmarks landmarks;
    for (Landmark& l : landmarks) {
        l = {tensor[0] / decoding.crop_width, tensor[1] / decoding.crop_height,
             tensor[2] / decoding.crop_width / decoding.normalize_z};
        tensor += 3;
    }
    return landmarks;
}

HandLandmarks project_landmarks(const HandLandmarks& crop_landmarks, const NormalizedRect& region) {
    const float c = std::cos(region.rotation), s = std::sin(region.rotation);
    HandLandmarks projected;
    for (std::size_t i = 0; i < crop_landmarks.size(); ++i) {
        const float u = crop_landmarks[i].x - 0.5f;
        const float v = crop_landmarks[i].y - 0.5f;
        projected[i] = {(c * u - s * v) * region.width + region.x_center,
                        (s * u + c * v) * region.height + region.y_center, crop_landmarks[i].z * region.width};
    }
    return projected;
}

}  // namespace corvalo::hand_tracking
