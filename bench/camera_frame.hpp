#pragma once
// The benchmarks' camera frame: a 640 x 480 webcam picture of a man raising his open right hand.

#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace corvalo::testing {

// Plain grey when the test pictures are absent.
inline cv::Mat camera_frame() {
    const auto picture = std::filesystem::path(CORVALO_TESTDATA_DIR) / "hands/webcam_palm_open_with_face_1.jpg";
    cv::Mat frame = cv::imread(picture.string(), cv::IMREAD_COLOR);
    if (frame.empty()) return cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(128));
    cv::resize(frame, frame, cv::Size(640, 480), 0, 0, cv::INTER_AREA);
    return frame;
}

}  // namespace corvalo::testing
