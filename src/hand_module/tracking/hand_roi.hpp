#pragma once
// The crop regions of the hand landmark model: from a palm detection, and from the landmarks of
// the previous frame.

#include "hand_module/tracking/detection.hpp"
#include "hand_module/tracking/hand_landmarks.hpp"
#include "hand_module/tracking/normalized_rect.hpp"

namespace corvalo::hand_tracking {

// The detection's box, turned so that the wrist (keypoint 0) to middle-finger knuckle (keypoint 2)
// direction points up, shifted up by half the box height, squared and scaled by 2.6. Needs at
// least 3 keypoints.
NormalizedRect palm_detection_to_roi(const Detection& palm, FrameSize frame);

// The region of the next frame from 12 landmarks (wrist, thumb joints 1 to 3, the knuckles and
// middle joints of the four fingers): turned from the wrist towards the knuckles, fitted to the
// points in the turned frame, shifted up by a tenth of its height, squared and doubled.
NormalizedRect hand_landmarks_to_roi(const HandLandmarks& landmarks, FrameSize frame);

}  // namespace corvalo::hand_tracking
