// corvalo_replay VIDEO [DATA_FOLDER]: the program's start-up and frame loop with the webcam replaced
// by a video file, every frame in order; exits with status 0 at the end of the video.

#include <iostream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "app/corvalo_run.hpp"
#include "core/errors.hpp"
#include "platform/desktop_platform.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace {

// The frames of a video file, one per read, mirrored as the camera mirrors them.
class VideoFileFrames : public corvalo::FrameSource {
public:
    explicit VideoFileFrames(const std::string& path) : _capture(path) {
        if (!_capture.isOpened() || !_capture.read(_next)) {
            throw corvalo::RuntimeError("Could not read the frame: cannot read " + path);
        }
        _width = static_cast<double>(_next.cols);
        _height = static_cast<double>(_next.rows);
    }

    cv::Mat read() override {
        if (_next.empty()) throw corvalo::EndOfFrames();
        cv::Mat frame;
        cv::flip(_next, frame, 1);
        if (!_capture.read(_next)) _next.release();
        return frame;
    }

    void close() override { _capture.release(); }
    double width() const override { return _width; }
    double height() const override { return _height; }

private:
    cv::VideoCapture _capture;
    cv::Mat _next;
    double _width = 0;
    double _height = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: corvalo_replay VIDEO [DATA_FOLDER]\n";
        return 2;
    }
    if (argc == 3) corvalo::use_data_folder(argv[2]);
    const std::string video = argv[1];
    corvalo::RunSetup setup{corvalo::make_desktop_platform,
                            [video] { return std::make_unique<VideoFileFrames>(video); }};
    return corvalo::run_corvalo(setup, std::cerr);
}
