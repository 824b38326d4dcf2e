#pragma once
// Merges the regions from palm detection with the regions tracked from the previous frame.

#include <vector>

#include "hand_module/tracking/normalized_rect.hpp"

namespace corvalo::hand_tracking {

// Adds the regions one at a time, `detected` first, then `tracked`; each added region removes every
// region already kept whose axis-aligned IoU with it exceeds `min_similarity`. So a tracked region
// replaces the detected ones it overlaps, and a later region replaces earlier ones of its own list.
// The survivors keep the order in which they were added. So the tracked survivors come last and are
// the same as without detections.
std::vector<NormalizedRect> associate_rects(const std::vector<NormalizedRect>& detected,
                                            const std::vector<NormalizedRect>& tracked, float min_similarity);

}  // namespace corvalo::hand_tracking
