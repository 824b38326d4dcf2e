#pragma once
// Width and height of a camera frame in pixels.

namespace corvalo::hand_tracking {

struct FrameSize {
    int width = 0;
    int height = 0;
};

}  // namespace corvalo::hand_tracking
