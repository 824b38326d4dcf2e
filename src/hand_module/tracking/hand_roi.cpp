/*
 * Derives the rotated crop for the landmark model, either from a palm box or from the landmarks
 * just found. Both paths first build a rectangle with an upright rotation and then let
 * transform_rect shift, square and enlarge it. Angles and fits are worked out with the frame size,
 * because fractions of width and height are different lengths on a frame that is not square.
 */
#include "hand_module/tracking/hand_roi.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvalo::hand_tracking {
namespace {

constexpr RectTransformation palm_to_hand{2.6f, 2.6f, 0.f, -0.5f, true};
constexpr RectTransformation landmarks_to_hand{2.0f, 2.0f, 0.f, -0.1f, true};

constexpr int palm_wrist_keypoint = 0;
constexpr int palm_middle_knuckle_keypoint = 2;

// The fingertips (4, 8, 12, 16, 20) and the joints next to four of them are absent, so they do not
// affect the fitted box.
constexpr std::array<int, 12> roi_landmark_indices{0, 1, 2, 3, 5, 6, 9, 10, 13, 14, 17, 18};
constexpr int wrist = 0;
constexpr int index_knuckle = 5;
constexpr int middle_knuckle = 9;
constexpr int ring_knuckle = 13;

// Starts inverted so that the first point sets all four limits; the centres mean nothing until a
// point is added.
struct Extent {
    float min_x = std::numeric_limits<float>::max();
    float min_y = std::numeric_limits<float>::max();
    float max_x = std::numeric_limits<float>::lowest();
    float max_y = std::numeric_limits<float>::lowest();

    void add(float x, float y) {
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
    }
    float center_x() const { return (min_x + max_x) / 2.f; }
    float center_y() const { return (min_y + max_y) / 2.f; }
};

}  // namespace

NormalizedRect palm_detection_to_roi(const Detection& palm, FrameSize frame) {
    const NormalizedRect box{palm.xmin + palm.width / 2.f, palm.ymin + palm.height / 2.f, palm.width, palm.height,
                             rotation_to_upright(palm.keypoints.at(palm_wrist_keypoint),
                                                 palm.keypoints.at(palm_middle_knuckle_keypoint), frame)};
    return transform_rect(box, palm_to_hand, frame);
}

NormalizedRect hand_landmarks_to_roi(const HandLandmarks& landmarks, FrameSize frame) {
    const float frame_w = static_cast<float>(frame.width);
    const float frame_h = static_cast<float>(frame.height);
    const Landmark& w = landmarks[wrist];
    // The middle knuckle weighs one half, index and ring a quarter each: 0.4 and 0.6 with a middle
    // of 0.52 give 0.51.
    const float knuckles_x =
        ((landmarks[index_knuckle].x + landmarks[ring_knuckle].x) / 2.f + landmarks[middle_knuckle].x) / 2.f;
    const float knuckles_y =
        ((landmarks[index_knuckle].y + landmarks[ring_knuckle].y) / 2.f + landmarks[middle_knuckle].y) / 2.f;
    const float rotation = rotation_to_upright({w.x, w.y}, {knuckles_x, knuckles_y}, frame);
    const float reverse = normalize_radians(-rotation);

    Extent axis_aligned;
    // This centre is only the pivot for the turn below, not the centre of the result.
    for (int i : roi_landmark_indices) axis_aligned.add(landmarks[i].x, landmarks[i].y);
    const float center_x = axis_aligned.center_x();
    const float center_y = axis_aligned.center_y();

    Extent turned;
    const float rc = std::cos(reverse), rs = std::sin(reverse);
    for (int i : roi_landmark_indices) {
        // Turning needs pixels: on a 1280 x 720 frame, 0.1 is 128 pixels across but 72 down.
        const float x = (landmarks[i].x - center_x) * frame_w;
        const float y = (landmarks[i].y - center_y) * frame_h;
        turned.add(x * rc - y * rs, x * rs + y * rc);
    }
    const float c = std::cos(rotation), s = std::sin(rotation);
    const float px = turned.center_x(), py = turned.center_y();
    // The fitted centre is still an offset from the pivot in turned axes, so it is turned back
    // before the pivot is added. At a rotation of 90 degrees, (10, 0) becomes 10 pixels down.
    const NormalizedRect fitted{
        (px * c - py * s + frame_w * center_x) / frame_w, (px * s + py * c + frame_h * center_y) / frame_h,
        (turned.max_x - turned.min_x) / frame_w, (turned.max_y - turned.min_y) / frame_h, rotation};
    return transform_rect(fitted, landmarks_to_hand, frame);
}

}  // namespace corvalo::hand_tracking
