#pragma once
// The size the face detector scales every frame to: general/camera/camera_w and camera_h of
// config.json, at most four times the camera's 640 x 480, so no value makes a frame huge.

namespace corvalo {

inline constexpr int max_head_frame_width = 2560;
inline constexpr int max_head_frame_height = 1920;

// general/camera/camera_w and general/camera/camera_h: whole numbers from 1 to the maximum. A
// missing key fails with the configuration's path error, any other value with a ValueError naming
// config.json and the key.
int read_head_frame_width();
int read_head_frame_height();

// At start-up: refuses a value that the reads above would refuse, so a bad size ends the start-up
// rather than the mode switch that first makes the head module. A missing key is left to that
// switch.
void check_head_frame_size();

}  // namespace corvalo
