#pragma once
// Where the frame loop takes its pictures from: the webcam, or a recorded video in tests.

#include <chrono>
#include <stdexcept>

#include <opencv2/core.hpp>

namespace corvalo {

// Thrown by `FrameSource::read` of a recorded source that has no frame left: the run ends as if
// the window had been closed.
class EndOfFrames : public std::runtime_error {
public:
    EndOfFrames() : std::runtime_error("no frame left") {}
};

class FrameSource {
public:
    virtual ~FrameSource() = default;

    // A private copy of the current frame: 8-bit BGR, mirrored left to right.
    virtual cv::Mat read() = 0;
    // Waits at most `timeout` until `read` would return at once: true once a frame that `read` has
    // not returned yet is ready, or once `read` would throw; false when the time ran out first. A
    // source whose `read` never waits, as a recorded one, is always ready.
    virtual bool wait_for_frame(std::chrono::milliseconds /*timeout*/) { return true; }
    // Stops capturing and releases the device; safe to call again.
    virtual void close() = 0;
    // Frame size in pixels, as the source reports it.
    virtual double width() const = 0;
    virtual double height() const = 0;
};

}  // namespace corvalo
