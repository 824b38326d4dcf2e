#pragma once
// The crop regions of the pose landmark model: from a pose detection, and from the auxiliary
// landmarks of the previous frame.

#include "hand_module/tracking/detection.hpp"
#include "hand_module/tracking/normalized_rect.hpp"

namespace corvalo::body_tracking {

using hand_tracking::FrameSize;
using hand_tracking::NormalizedRect;
using hand_tracking::Point2;

// The square (in pixels) centred on `center`, with side twice the distance to `scale_point`,
// turned so that the centre to scale point direction points up.
NormalizedRect alignment_rect(Point2 center, Point2 scale_point, FrameSize frame);

// The detection's crop: the alignment rect from keypoint 0 (the hips' centre) to keypoint 1,
// scaled by 1.25. Needs at least 2 keypoints.
NormalizedRect pose_detection_to_roi(const hand_tracking::Detection& detection, FrameSize frame);

// The next frame's crop: the alignment rect from the first auxiliary point to the second, scaled
// by 1.25.
NormalizedRect pose_landmarks_to_roi(Point2 center, Point2 scale_point, FrameSize frame);

}  // namespace corvalo::body_tracking
