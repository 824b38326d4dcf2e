#pragma once
// Camera: the webcam and the capture thread that keeps the newest mirrored frame ready.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "tools/frame_source.hpp"

namespace corvalo {

class Camera : public FrameSource {
public:
    // Video device 0 (V4L2 here, DirectShow on Windows).
    static std::unique_ptr<cv::VideoCapture> open_default_device();

    // Takes the capture source (device 0 unless a test gives a video file), asks for 640 x 480,
    // reads back the size, reads the first frame at once and starts the capture thread. A source
    // that cannot give that first frame throws RuntimeError "Could not read the frame: <cause>"
    // and no thread is started. A null source throws ValueError.
    explicit Camera(std::unique_ptr<cv::VideoCapture> capture = open_default_device());
    // Stops the capture thread and releases the device (as `close`).
    ~Camera() override;

    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // A new, independent copy of the newest frame (8-bit BGR, mirrored left to right). Once the
    // capture thread has stopped on a failed read, throws RuntimeError "Could not read the frame:
    // <cause>" on every call.
    cv::Mat read() override;
    // Stops the capture thread, waits for it and releases the device. Safe to call again.
    void close() override;

    // As the device reports them after the size request.
    double fps() const { return _fps; }
    double width() const override { return _width; }
    double height() const override { return _height; }

private:
    cv::Mat _get_frame();
    void _update_frame();

    std::unique_ptr<cv::VideoCapture> _cap;
    double _fps;
    double _width;
    double _height;
    std::atomic<std::shared_ptr<const cv::Mat>> _frame;
    std::atomic<bool> _active{false};
    // Set by the capture thread when a read failed; `_failure` (the error message) is written first.
    std::atomic<bool> _failed{false};
    std::string _failure;
    std::thread _thread;
};

}  // namespace corvalo
