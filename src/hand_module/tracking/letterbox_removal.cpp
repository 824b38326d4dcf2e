/*
 * Maps boxes and keypoints from the padded tensor back to the picture; opposite paddings must sum
 * to less than 1, as the remainder is the divisor.
 */
#include "hand_module/tracking/letterbox_removal.hpp"

namespace corvalo::hand_tracking {

void remove_letterbox(std::vector<Detection>& detections, const LetterboxPadding& padding) {
    const float scale_x = 1.f - padding.left - padding.right;
    const float scale_y = 1.f - padding.top - padding.bottom;
    for (Detection& d : detections) {
        // With 0.25 on both sides, scale_x is 0.5: xmin 0.25 becomes 0, width 0.5 becomes 1.
        d.xmin = (d.xmin - padding.left) / scale_x;
        d.ymin = (d.ymin - padding.top) / scale_y;
        d.width /= scale_x;
        d.height /= scale_y;
        for (Point2& k : d.keypoints) {
            k.x = (k.x - padding.left) / scale_x;
            k.y = (k.y - padding.top) / scale_y;
        }
    }
}

}  // namespace corvalo::hand_tracking
