/*
 * Runs the tracker on an image and writes named landmarks for each hand found into the caller's
 * RawData. The tracker's points are stored under their names first; the palm centre and then the
 * palm normal are computed from what was just stored, so these steps can't be reordered. One
 * index-to-name table drives both the storing and the public list of names, which keeps the two in
 * the same order.
 */
#include "hand_module/hand_landmark_detector.hpp"

#include <filesystem>

#include "tools/config_settings.hpp"
#include "inference/thread_count.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo {
namespace {

// MediaPipe hand-landmark index -> stored name, in storing order.
OrderedMap<int, std::string> hand_landmark_table() {
    // The order of the rows, not the index, decides the storing order: thumb_tip comes first and
    // wrist, index 0, eleventh.
    OrderedMap<int, std::string> table;
    const std::pair<int, const char*> rows[] = {
        {4, "thumb_tip"},    {8, "index_tip"},      {12, "middle_tip"},  {16, "ring_tip"},
        {20, "pinky_tip"},   {2, "thumb_base"},     {5, "index_base"},   {9, "middle_base"},
        {13, "ring_base"},   {17, "pinky_base"},    {0, "wrist"},        {3, "thumb_upperj"},
        {7, "index_upperj"}, {11, "middle_upperj"}, {15, "ring_upperj"}, {19, "pinky_upperj"}};
    for (const auto& [index, name] : rows) table.insert_or_assign(index, name);
    return table;
}

hand_tracking::HandTrackerOptions options_from_config() {
    hand_tracking::HandTrackerOptions options;
    options.min_detection_confidence = static_cast<float>(config_real("modules/hand/min_detection_confidence"));
    options.min_tracking_confidence = static_cast<float>(config_real("modules/hand/min_tracking_confidence"));
    options.max_num_hands = config_whole_number<int>("modules/hand/max_num_hands", 1);
    return options;
}

Coordinates minus(const Coordinates& a, const Coordinates& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Coordinates cross(const Coordinates& a, const Coordinates& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace

const std::vector<std::string>& hand_landmark_names() {
    // Built once, on first use; the derived names go last, in the order _add_derived_landmarks
    // stores them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& [index, name] : hand_landmark_table()) all.push_back(name);
        all.insert(all.end(), {"palm_center", "palm_normal"});
        return all;
    }();
    return names;
}

HandLandmarkDetector::HandLandmarkDetector()
    : HandLandmarkDetector(hand_tracking::make_hand_tracker(std::filesystem::path(CONFIG_PATH()) / "ml_models" / "hand",
                                                            options_from_config(), inference::inference_thread_count())) {}

HandLandmarkDetector::HandLandmarkDetector(std::unique_ptr<hand_tracking::HandTracker> hands)
    : hands(std::move(hands)), landmark_names(hand_landmark_table()) {}

void HandLandmarkDetector::get_raw_data(RawData& raw_data, const cv::Mat& image) {
    const std::vector<hand_tracking::TrackedHand> found = hands->process(image);
    for (const hand_tracking::TrackedHand& hand : found) {
        _add_base_landmarks(raw_data, hand.handedness, hand.landmarks);
        _add_derived_landmarks(raw_data, hand.handedness);
    }
}

void HandLandmarkDetector::_add_base_landmarks(RawData& raw_data, const std::string& bodypart_name,
                                               const hand_tracking::HandLandmarks& landmarks) const {
    for (const auto& [index, name] : landmark_names) {
        const hand_tracking::Landmark& l = landmarks.at(static_cast<std::size_t>(index));
        raw_data.add_landmark(bodypart_name, name, {l.x, l.y, l.z});
    }
}

void HandLandmarkDetector::_add_derived_landmarks(RawData& raw_data, const std::string& bodypart_name) const {
    _add_palm_center(raw_data, bodypart_name);
    _add_palm_normal(raw_data, bodypart_name);
}

// Takes the midpoint of wrist and middle_base: y values of 0.8 and 0.4 give 0.6. Both must already
// be stored, since the returned pointers are dereferenced directly.
void HandLandmarkDetector::_add_palm_center(RawData& raw_data, const std::string& bodypart_name) const {
    const Coordinates& middle_base = *raw_data.get_landmark(bodypart_name, "middle_base");
    const Coordinates& wrist = *raw_data.get_landmark(bodypart_name, "wrist");
    Coordinates center(3);
    for (std::size_t i = 0; i < 3; ++i) center[i] = (middle_base[i] + wrist[i]) / 2.0;
    raw_data.add_landmark(bodypart_name, "palm_center", std::move(center));
}

// Stores a point, not a direction: the palm centre moved by the cross product of the vectors to
// index_base and pinky_base. A reader must subtract palm_center to get the normal. A label other
// than Left or Right leaves the hand without this landmark, because the side decides the sign.
void HandLandmarkDetector::_add_palm_normal(RawData& raw_data, const std::string& bodypart_name) const {
    if (bodypart_name != "Left" && bodypart_name != "Right") return;
    const Coordinates& center = *raw_data.get_landmark(bodypart_name, "palm_center");
    const Coordinates to_index = minus(*raw_data.get_landmark(bodypart_name, "index_base"), center);
    const Coordinates to_pinky = minus(*raw_data.get_landmark(bodypart_name, "pinky_base"), center);
    // The hands mirror each other, so swapping the operands gives both the same sign. With
    // to_index (1, -1, 0) and to_pinky (-1, -1, 0) a Left hand gets z = -2; the mirrored Right
    // hand, with (-1, -1, 0) and (1, -1, 0), gets -2 too.
    const Coordinates offset = bodypart_name == "Left" ? cross(to_index, to_pinky) : cross(to_pinky, to_index);
    raw_data.add_landmark(bodypart_name, "palm_normal",
                          {center[0] + offset[0], center[1] + offset[1], center[2] + offset[2]});
}

}  // namespace corvalo
