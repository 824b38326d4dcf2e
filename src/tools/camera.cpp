/*
 * Captures mirrored frames on a background thread and hands the newest one to readers. The
 * constructor publishes the first frame itself, then starts the thread, which reads, flips and
 * publishes until it is stopped or a read fails. Frame, counters, failure text and closed flag
 * share one mutex, and a condition variable wakes waiting readers.
 */
#include "tools/camera.hpp"

#include <exception>
#include <utility>

#include "core/errors.hpp"

namespace corvalo {

namespace {

constexpr double requested_width = 640;
constexpr double requested_height = 480;
constexpr int mirror_left_to_right = 1;

#ifdef _WIN32
constexpr int device_api = cv::CAP_DSHOW;
#else
constexpr int device_api = cv::CAP_V4L2;
#endif

const std::string read_failure = "Could not read the frame: ";
const std::string closed_camera = "the camera is closed";

}  // namespace

std::unique_ptr<cv::VideoCapture> Camera::open_default_device() {
    return std::make_unique<cv::VideoCapture>(0, device_api);
}

Camera::Camera(std::unique_ptr<cv::VideoCapture> capture) : _cap(std::move(capture)) {
    if (!_cap) throw ValueError("Camera needs a capture source");
    _fps = _cap->get(cv::CAP_PROP_FPS);
    _cap->set(cv::CAP_PROP_FRAME_WIDTH, requested_width);
    _cap->set(cv::CAP_PROP_FRAME_HEIGHT, requested_height);
    // The device may not honour the requested size, so the size in effect is read back.
    _width = _cap->get(cv::CAP_PROP_FRAME_WIDTH);
    _height = _cap->get(cv::CAP_PROP_FRAME_HEIGHT);
    _publish(_get_frame());
    _active = true;
    _thread = std::thread(&Camera::_update_frame, this);
}

Camera::~Camera() { close(); }

cv::Mat Camera::read() {
    std::unique_lock lock(_mutex);
    _frame_changed.wait(lock, [this] { return _ready(); });
    // Failure and closing come first, so either makes read throw even when an unread frame is
    // waiting.
    if (!_failure.empty()) throw RuntimeError(_failure);
    if (_closed) throw RuntimeError(read_failure + closed_camera);
    // If the number went from 5 to 7 since the last read, this returns frame 7 and frame 6 is
    // dropped.
    _last_read = _frame_number;
    // Each frame is handed out once, so the caller can have the camera's own.
    return std::move(_frame);
}

bool Camera::wait_for_frame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_mutex);
    return _frame_changed.wait_for(lock, timeout, [this] { return _ready(); });
}

// The caller must hold _mutex.
bool Camera::_ready() const { return _frame_number != _last_read || !_failure.empty() || _closed; }

void Camera::close() {
    {
        std::lock_guard lock(_mutex);
        _closed = true;
    }
    _frame_changed.notify_all();
    _active = false;
    // Joined before the release, so the device is not released during a read on the thread.
    if (_thread.joinable()) _thread.join();
    _cap->release();
}

void Camera::_publish(cv::Mat frame) {
    cv::Mat unread;  // freed outside the lock
    {
        std::lock_guard lock(_mutex);
        unread = std::exchange(_frame, std::move(frame));
        ++_frame_number;
    }
    _frame_changed.notify_all();
}

void Camera::_fail(const std::string& failure) {
    {
        std::lock_guard lock(_mutex);
        _failure = failure;
    }
    _frame_changed.notify_all();
}

cv::Mat Camera::_get_frame() {
    try {
        if (!_cap->read(_captured) || _captured.empty()) throw RuntimeError("reading frame unsuccessful");
        // A new matrix for each frame, as the reader takes over the published one while _captured
        // is reused.
        cv::Mat mirrored;
        cv::flip(_captured, mirrored, mirror_left_to_right);
        return mirrored;
    } catch (const std::exception& error) {
        // The caught error stays attached as the nested cause.
        std::throw_with_nested(RuntimeError(read_failure + error.what()));
    }
}

void Camera::_update_frame() {
    while (_active) {
        try {
            _publish(_get_frame());
        } catch (const std::exception& error) {
            // An exception leaving the thread function would end the process, so its text is kept
            // for read to throw.
            _fail(error.what());
            return;
        }
    }
    _cap->release();
}

}  // namespace corvalo
