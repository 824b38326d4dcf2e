/*
 * Merges overlapping detections into one per cluster. The detections are sorted once by score, and
 * from then on the code works on pointers into that sorted vector, so it must not be changed until
 * the result is built. Each round splits the remaining pointers into the seed's cluster and the
 * rest, averages the cluster and goes on with the rest.
 */
#include "hand_module/tracking/non_max_suppression.hpp"

#include <algorithm>

namespace corvalo::hand_tracking {
namespace {

// Starts from a copy of the seed, so the score and whatever else is not averaged here stay the
// seed's. With scores 0.75 and 0.25, xmin values 0.1 and 0.2 merge to 0.125.
Detection weighted_average(const Detection& seed, const std::vector<const Detection*>& cluster) {
    Detection merged = seed;
    float total = 0.f, xmin = 0.f, ymin = 0.f, xmax = 0.f, ymax = 0.f;
    std::vector<Point2> keypoints(merged.keypoints.size());
    for (const Detection* member : cluster) {
        const float w = member->score;
        total += w;
        xmin += member->xmin * w;
        ymin += member->ymin * w;
        // The right and bottom edges are averaged, not the sizes; width and height follow from the
        // merged edges below.
        xmax += (member->xmin + member->width) * w;
        ymax += (member->ymin + member->height) * w;
        for (std::size_t k = 0; k < keypoints.size() && k < member->keypoints.size(); ++k) {
            keypoints[k].x += member->keypoints[k].x * w;
            keypoints[k].y += member->keypoints[k].y * w;
        }
    }
    merged.xmin = xmin / total;
    merged.ymin = ymin / total;
    merged.width = xmax / total - merged.xmin;
    merged.height = ymax / total - merged.ymin;
    for (std::size_t k = 0; k < keypoints.size(); ++k) {
        merged.keypoints[k] = {keypoints[k].x / total, keypoints[k].y / total};
    }
    return merged;
}

}  // namespace

float box_iou(const Detection& a, const Detection& b) {
    const float ix = std::min(a.xmin + a.width, b.xmin + b.width) - std::max(a.xmin, b.xmin);
    const float iy = std::min(a.ymin + a.height, b.ymin + b.height) - std::max(a.ymin, b.ymin);
    // Written as a negation so that a NaN overlap also gives 0. Two 2 x 2 boxes shifted by 1 along
    // x overlap in 2 of 6 units, so their IoU is 1/3.
    if (!(ix > 0.f && iy > 0.f)) return 0.f;
    const float intersection = ix * iy;
    const float union_area = a.width * a.height + b.width * b.height - intersection;
    return union_area > 0.f ? intersection / union_area : 0.f;
}

std::vector<Detection> weighted_non_max_suppression(std::vector<Detection> detections,
                                                    float min_suppression_threshold) {
    // A stable sort keeps detections of equal score in their input order, which makes the choice
    // of seed repeatable.
    std::stable_sort(detections.begin(), detections.end(),
                     [](const Detection& a, const Detection& b) { return a.score > b.score; });
    std::vector<const Detection*> remaining;
    for (const Detection& d : detections) remaining.push_back(&d);

    std::vector<Detection> output;
    while (!remaining.empty()) {
        // Refers into `detections`, not into `remaining`, so it does not depend on the list
        // replaced at the end of the round.
        const Detection& seed = *remaining.front();
        std::vector<const Detection*> cluster;
        std::vector<const Detection*> rest;
        for (const Detection* candidate : remaining) {
            (box_iou(*candidate, seed) > min_suppression_threshold ? cluster : rest).push_back(candidate);
        }
        output.push_back(cluster.empty() ? seed : weighted_average(seed, cluster));
        // A seed that does not even overlap itself (an empty box) would never leave the list.
        if (rest.size() == remaining.size()) break;
        remaining = std::move(rest);
    }
    return output;
}

}  // namespace corvalo::hand_tracking
