/*
 * Finds a face in a camera frame and records its points. Each frame is scaled, turned grey and
 * equalised before the search, so the stored pixel positions belong to the scaled picture and not
 * to the camera's. The nose point is stored again as fractions of the configured size.
 */
#include "head_module/head_landmark_detector.hpp"

#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "head_module/head_frame_size.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo {
namespace {

const std::string bodypart_name = "head";
constexpr double clahe_clip_limit = 2.0;
const cv::Size clahe_tiles(8, 8);
constexpr std::size_t nose_tip = 33;

}  // namespace

std::string HeadLandmarkDetector::HEAD_MODEL_PATH() {
    return (std::filesystem::path(CONFIG_PATH()) / "ml_models" / "head" / "shape_predictor_68_face_landmarks.dat")
        .string();
}

// A second thread shortens a head frame but costs processor time, which counts in every mode, so the
// module keeps it only where the machine shows at start-up that it pays.
constexpr std::size_t FACE_SEARCH_THREADS = 2;

// Members initialise in declaration order, so a bad model file is reported before a bad camera
// size.
HeadLandmarkDetector::HeadLandmarkDetector()
    : finder(HEAD_MODEL_PATH(), FACE_SEARCH_THREADS),
      _cam_w(read_head_frame_width()),
      _cam_h(read_head_frame_height()) {
    // Runs in the body because it needs both sizes already read.
    finder.keep_pool_where_it_pays(_cam_w, _cam_h);
}

cv::Mat HeadLandmarkDetector::_process_frame(const cv::Mat& frame_image) const {
    const double scale = static_cast<double>(_cam_w) / frame_image.cols;
    // One scale serves both sides, which keeps the face's proportions: with _cam_w at 640, a 1280
    // x 720 frame becomes 640 x 360.
    const int height = static_cast<int>(frame_image.rows * scale);
    cv::Mat scaled;
    cv::resize(frame_image, scaled, cv::Size(_cam_w, height), 0, 0, cv::INTER_AREA);
    cv::Mat grey;
    cv::cvtColor(scaled, grey, cv::COLOR_BGR2GRAY);
    cv::Mat equalised;
    cv::createCLAHE(clahe_clip_limit, clahe_tiles)->apply(grey, equalised);
    return equalised;
}

void HeadLandmarkDetector::get_raw_data(RawData& raw_data, const cv::Mat& image) {
    const std::optional<FaceShape> face = finder.find_first(_process_frame(image));
    if (!face) return;
    for (std::size_t i = 0; i < face->points.size(); ++i) {
        const cv::Point& point = face->points[i];
        raw_data.add_landmark(bodypart_name, std::to_string(i), {double(point.x), double(point.y)});
    }
    _add_normalized_nose_point(raw_data, face->points);
}

void HeadLandmarkDetector::_add_normalized_nose_point(RawData& raw_data,
                                                      const std::array<cv::Point, 68>& landmarks_array) const {
    const cv::Point& nose = landmarks_array[nose_tip];
    // With a configured 640 x 480, a nose at (320, 120) becomes (0.5, 0.25).
    raw_data.add_landmark(bodypart_name, "nose_point",
                          {static_cast<double>(nose.x) / _cam_w, static_cast<double>(nose.y) / _cam_h});
}

}  // namespace corvalo
