// corvalo_pose_samples NAME PICTURE_OR_VIDEO...: prints one pose sample line for every frame in
// which the body module stores the whole body, named NAME, the file's stem and the frame number.
// Frames are mirrored as the camera mirrors them, and each file is tracked from its first frame.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "body_module/body_landmark_detector.hpp"
#include "body_module/body_position.hpp"
#include "core/raw_data.hpp"

namespace {

std::string sample_line(const std::string& name, const corvalo::PoseArray& pose) {
    std::ostringstream line;
    line.precision(9);
    line << name;
    for (const auto& row : pose) {
        for (float value : row) line << ',' << value;
    }
    return line.str();
}

// The number of lines written for the file.
int print_samples(const std::string& name, const std::filesystem::path& file) {
    const cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
    cv::VideoCapture frames;
    if (picture.empty() && !frames.open(file.string())) throw std::runtime_error("cannot read " + file.string());
    const auto next = [&](cv::Mat& frame, int index) {
        if (!picture.empty()) {
            frame = picture;
            return index == 0;
        }
        return frames.read(frame);
    };
    corvalo::BodyLandmarkDetector detector;
    const std::string prefix = name + "_" + file.stem().string() + "_f";
    int lines = 0;
    cv::Mat frame, mirrored;
    for (int index = 0; next(frame, index); ++index) {
        cv::flip(frame, mirrored, 1);
        corvalo::RawData raw_data;
        detector.get_raw_data(raw_data, mirrored);
        const auto body = raw_data.get_data("body");
        if (!body || body->size() != corvalo::pose_landmark_count) continue;
        std::printf("%s\n", sample_line(prefix + std::to_string(index),
                                        corvalo::BodyPosition::_convert_data_to_array(*body)).c_str());
        ++lines;
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: corvalo_pose_samples NAME PICTURE_OR_VIDEO...\n");
        return 2;
    }
    try {
        for (int i = 2; i < argc; ++i) {
            const int lines = print_samples(argv[1], argv[i]);
            std::fprintf(stderr, "%s: %d samples\n", argv[i], lines);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvalo_pose_samples: %s\n", error.what());
        return 1;
    }
    return 0;
}
