/*
 * Builds one list of regions in which the newest wins over those it overlaps. A region once
 * replaced does not return, even if its replacement is itself replaced later.
 */
#include "hand_module/tracking/rect_association.hpp"

#include <algorithm>

namespace corvalo::hand_tracking {

std::vector<NormalizedRect> associate_rects(const std::vector<NormalizedRect>& detected,
                                            const std::vector<NormalizedRect>& tracked, float min_similarity) {
    std::vector<NormalizedRect> kept;
    const auto add = [&](const NormalizedRect& rect) {
        // Erasing before appending keeps the new region from being compared with itself.
        std::erase_if(kept, [&](const NormalizedRect& old) { return axis_aligned_iou(rect, old) > min_similarity; });
        kept.push_back(rect);
    };
    std::for_each(detected.begin(), detected.end(), add);
    std::for_each(tracked.begin(), tracked.end(), add);
    return kept;
}

}  // namespace corvalo::hand_tracking
