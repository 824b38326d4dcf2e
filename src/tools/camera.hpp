#pragma once
// Camera: the webcam and the capture thread that keeps the newest mirrored frame ready.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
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

    // A new, independent picture of the newest frame (8-bit BGR, mirrored left to right) that no
    // earlier `read` returned; waits for the capture thread when it has none yet, so each pass of
    // the frame loop sees a new picture. Frames captured between two reads are skipped, never
    // queued. Once the capture thread has stopped on a failed read, throws RuntimeError "Could not
    // read the frame: <cause>" on every call; after `close` (also one that ends a wait), throws
    // RuntimeError "Could not read the frame: the camera is closed".
    cv::Mat read() override;
    // Waits at most `timeout` for a frame that `read` has not returned yet, for the capture thread
    // to stop on a failed read, or for `close`; true once `read` would return at once. Takes no
    // frame: the next `read` does.
    bool wait_for_frame(std::chrono::milliseconds timeout) override;
    // Ends any waiting `read`, stops the capture thread, waits for it and releases the device.
    // Safe to call again, and from another thread than the one reading.
    void close() override;

    // As the device reports them after the size request.
    double fps() const { return _fps; }
    double width() const override { return _width; }
    double height() const override { return _height; }

private:
    // Whether `read` would return at once; with `_mutex` held.
    bool _ready() const;
    cv::Mat _get_frame();
    void _update_frame();
    void _publish(cv::Mat frame);
    void _fail(const std::string& failure);

    std::unique_ptr<cv::VideoCapture> _cap;
    double _fps;
    double _width;
    double _height;
    std::atomic<bool> _active{false};
    cv::Mat _captured;  // the source's last picture, its buffer kept for the next; capture thread only

    // What the capture thread hands to `read`, guarded by `_mutex`.
    std::mutex _mutex;
    std::condition_variable _frame_changed;
    cv::Mat _frame;  // empty once read
    std::uint64_t _frame_number = 0;  // of `_frame`, counted from 1
    std::uint64_t _last_read = 0;     // the frame number `read` returned last
    bool _closed = false;
    std::string _failure;  // not empty once the capture thread stopped on a failed read

    std::thread _thread;
};

}  // namespace corvalo
