/*
 * Turns raw box and score arrays into palm detections, at most one per anchor and in anchor order.
 * Score i and box row i belong to anchor i, so both arrays must cover all anchors. Low scores and
 * unusable sizes are dropped, while overlapping detections are all kept.
 */
#include "hand_module/tracking/detection_decoder.hpp"

#include <algorithm>
#include <cmath>

namespace corvalo::hand_tracking {
namespace {

// The clamp bounds the exponent for extreme logits; a NaN passes through it to the caller's score
// test.
float clipped_sigmoid(float logit, float clipping) {
    const float clipped = std::clamp(logit, -clipping, clipping);
    return 1.f / (1.f + std::exp(-clipped));
}

}  // namespace

std::vector<Detection> decode_detections(const float* boxes, const float* scores, const std::vector<Anchor>& anchors,
                                         const DetectionDecoderOptions& options) {
    std::vector<Detection> detections;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const float score = clipped_sigmoid(scores[i], options.score_clipping);
        if (!(score >= options.min_score)) continue;  // also drops a NaN score
        const Anchor& anchor = anchors[i];
        // A row holds the centre, the size, then x and y of each keypoint, so coords_per_box must
        // be at least 4 + 2 * keypoint_count.
        const float* row = boxes + i * static_cast<std::size_t>(options.coords_per_box);
        // Offsets are relative to the anchor: raw 64, scale 128, anchor width 1 and centre 0.25
        // give 0.75.
        const float x_center = row[0] / options.x_scale * anchor.width + anchor.x_center;
        const float y_center = row[1] / options.y_scale * anchor.height + anchor.y_center;
        const float width = row[2] / options.w_scale * anchor.width;
        const float height = row[3] / options.h_scale * anchor.height;
        // Written as negated tests so that NaN sizes are dropped along with negative ones.
        if (!(width >= 0.f) || !(height >= 0.f)) continue;
        Detection detection{x_center - width / 2.f, y_center - height / 2.f, width, height, score, {}};
        detection.keypoints.reserve(static_cast<std::size_t>(options.keypoint_count));
        for (int k = 0; k < options.keypoint_count; ++k) {
            const float* keypoint = row + 4 + 2 * k;
            detection.keypoints.push_back({keypoint[0] / options.x_scale * anchor.width + anchor.x_center,
                                           keypoint[1] / options.y_scale * anchor.height + anchor.y_center});
        }
        detections.push_back(std::move(detection));
    }
    return detections;
}

}  // namespace corvalo::hand_tracking
