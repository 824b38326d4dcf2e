#pragma once
// The benchmarks' camera frame: a 640 x 480 webcam picture of a man raising his open right hand.

#include <algorithm>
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

namespace corvalo::testing {

// The picture scaled to fit a 640 x 480 camera frame, grey around it, mirrored as the camera
// delivers it.
inline cv::Mat fitted_camera_frame(const cv::Mat& picture) {
    const cv::Size frame_size(640, 480);
    const double scale = std::min(static_cast<double>(frame_size.width) / picture.cols,
                                  static_cast<double>(frame_size.height) / picture.rows);
    const cv::Size size(static_cast<int>(picture.cols * scale), static_cast<int>(picture.rows * scale));
    cv::Mat scaled;
    cv::resize(picture, scaled, size, 0, 0, cv::INTER_AREA);
    cv::Mat frame(frame_size, CV_8UC3, cv::Scalar::all(128));
    scaled.copyTo(frame(cv::Rect((frame_size.width - size.width) / 2, (frame_size.height - size.height) / 2,
                                 size.width, size.height)));
    cv::flip(frame, frame, 1);
    return frame;
}

}  // namespace corvalo::testing
