#pragma once
// Decodes the hand landmark model's tensor and maps the points from the crop to the frame.

#include "hand_module/tracking/hand_landmarks.hpp"
#include "hand_module/tracking/normalized_rect.hpp"

namespace corvalo::hand_tracking {

struct LandmarkDecoding {
    float crop_width = 224.f;
    float crop_height = 224.f;
    float normalize_z = 0.4f;
};

// `tensor` holds 21 x (x, y, z) in crop pixels. Gives crop-normalised points: x / width,
// y / height, z / width / normalize_z.
HandLandmarks decode_landmarks(const float* tensor, const LandmarkDecoding& decoding);

// Maps one crop-normalised point through the region (square in pixels) to the frame; z is scaled
// by the region's normalised width.
Landmark project_point(const Landmark& crop_point, const NormalizedRect& region);

// Maps crop-normalised points through the region (square in pixels) to frame-normalised ones;
// z is scaled by the region's normalised width.
HandLandmarks project_landmarks(const HandLandmarks& crop_landmarks, const NormalizedRect& region);

}  // namespace corvalo::hand_tracking
