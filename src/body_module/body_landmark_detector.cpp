/*
 * Runs the pose tracker on a frame and stores the landmarks it finds in pixels. The ankles'
 * visibility picks one of two name tables, and the table decides both which landmarks are stored
 * and what they are called. The two tables name the wrists and ankles the other way round, so a
 * reader has to know which one was used; the number of stored landmarks, 33 or 5, tells it.
 */
#include "body_module/body_landmark_detector.hpp"

#include <filesystem>

#include "inference/thread_count.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo {
namespace {

constexpr float body_confidence = 0.6f;
constexpr float ankle_visibility = 0.5f;

// A name's place in the list becomes its index, so the list must keep the pose solution's order:
// "nose" is 0, "left_shoulder" 11 and "left_ankle" 27. A name added in the middle would shift
// every later one.
OrderedMap<std::string, int> indexed(std::initializer_list<const char*> names) {
    OrderedMap<std::string, int> table;
    int index = 0;
    for (const char* name : names) table.insert_or_assign(name, index++);
    return table;
}

}  // namespace

const OrderedMap<std::string, int>& body_landmark_indices() {
    static const OrderedMap<std::string, int> table = indexed(
        {"nose",        "left_eye_inner", "left_eye",       "left_eye_outer",  "right_eye_inner", "right_eye",
         "right_eye_outer", "left_ear",   "right_ear",      "mouth_left",      "mouth_right",     "left_shoulder",
         "right_shoulder", "left_elbow",  "right_elbow",    "left_wrist",      "right_wrist",     "left_pinky",
         "right_pinky", "left_index",     "right_index",    "left_thumb",      "right_thumb",     "left_hip",
         "right_hip",   "left_knee",      "right_knee",     "left_ankle",      "right_ankle",     "left_heel",
         "right_heel",  "left_foot_index", "right_foot_index"});
    return table;
}

const OrderedMap<std::string, int>& extremity_landmark_indices() {
    // The indices are written out because they cross sides: "left_wrist" is 16 here, which the
    // whole-body table calls "right_wrist".
    static const OrderedMap<std::string, int> table{
        {"nose", 0}, {"left_wrist", 16}, {"right_wrist", 15}, {"left_ankle", 28}, {"right_ankle", 27}};
    return table;
}

BodyLandmarkDetector::BodyLandmarkDetector() : BodyLandmarkDetector(inference::inference_thread_count()) {}

BodyLandmarkDetector::BodyLandmarkDetector(int thread_count)
    : BodyLandmarkDetector(body_tracking::make_pose_tracker(std::filesystem::path(CONFIG_PATH()) / "ml_models" / "pose",
                                                            {body_confidence, body_confidence, true}, thread_count)) {}

BodyLandmarkDetector::BodyLandmarkDetector(std::unique_ptr<body_tracking::PoseTracker> pose)
    : _pose(std::move(pose)),
      _landmark_index_dict(body_landmark_indices()),
      _extremity_landmark_index_dict(extremity_landmark_indices()) {}

void BodyLandmarkDetector::get_raw_data(RawData& raw_data, const cv::Mat& image) {
    const std::optional<body_tracking::TrackedPose> found = _pose->process(image);
    // Without a body nothing is added to raw_data.
    if (!found) return;
    const auto visible = [&](const char* name) {
        return found->landmarks.at(static_cast<std::size_t>(_landmark_index_dict.at(name))).visibility >
               ankle_visibility;
    };
    // One ankle is enough, and the comparison is strict: visibilities of 0.5 and 0.5 give the five
    // extremities, 0.5 and 0.6 give all 33 landmarks.
    const bool whole_body = visible("left_ankle") || visible("right_ankle");
    _add_landmarks(raw_data, whole_body ? _landmark_index_dict : _extremity_landmark_index_dict, found->landmarks,
                   image);
}

void BodyLandmarkDetector::_add_landmarks(RawData& raw_data, const OrderedMap<std::string, int>& table,
                                          const body_tracking::BodyLandmarks& landmarks, const cv::Mat& image) const {
    const double width = image.cols, height = image.rows;
    for (const auto& [name, index] : table) {
        const body_tracking::PoseLandmark& l = landmarks.at(static_cast<std::size_t>(index));
        // x and y are fractions of the image, so on a 640 by 480 frame (0.5, 0.25) becomes (320,
        // 120). z is passed on unscaled.
        raw_data.add_landmark("body", name, {l.x * width, l.y * height, l.z});
    }
}

}  // namespace corvalo
