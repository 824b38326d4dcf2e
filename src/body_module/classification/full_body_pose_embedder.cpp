/*
 * Turns a pose into difference vectors between body points, fit for comparing one pose with
 * another. The call operator widens the floats to doubles, `_normalisation` moves the hips'
 * midpoint to the origin and scales by the pose size, and `_convert_to_vector` takes the
 * differences. Points are looked up by name, so the name list must follow the row order of the
 * incoming array. A pose without a usable size ends early with no embedding.
 */
#include "body_module/classification/full_body_pose_embedder.hpp"

#include <algorithm>
#include <cmath>

namespace corvalo {
namespace {

constexpr double normalised_scale = 100.0;

// The index of a name is its row in the pose, so the order carries meaning: "left_hip" is entry 23
// and selects row 23. Built once, on the first call.
const std::vector<std::string>& embedder_landmark_names() {
    static const std::vector<std::string> names{
        "nose",           "left_eye_inner", "left_eye",        "left_eye_outer",   "right_eye_inner",
        "right_eye",      "right_eye_outer", "left_ear",       "right_ear",        "mouth_left",
        "mouth_right",    "left_shoulder",  "right_shoulder",  "left_elbow",       "right_elbow",
        "left_wrist",     "right_wrist",    "left_pinky_1",    "right_pinky_1",    "left_index_1",
        "right_index_1",  "left_thumb_2",   "right_thumb_2",   "left_hip",         "right_hip",
        "left_knee",      "right_knee",     "left_ankle",      "right_ankle",      "left_heel",
        "right_heel",     "left_foot_index", "right_foot_index"};
    return names;
}

Vector3 midpoint(const Vector3& a, const Vector3& b) {
    return {(a[0] + b[0]) * 0.5, (a[1] + b[1]) * 0.5, (a[2] + b[2]) * 0.5};
}

double planar_length(const Vector3& from, const Vector3& to) { return std::hypot(to[0] - from[0], to[1] - from[1]); }

}  // namespace

FullBodyPoseEmbedder::FullBodyPoseEmbedder() : _torso_size_factor(2.5), _landmark_names(embedder_landmark_names()) {}

std::optional<PoseEmbedding> FullBodyPoseEmbedder::operator()(const PoseArray& landmarks) const {
    NormalisedPose copy;
    for (std::size_t i = 0; i < landmarks.size(); ++i) {
        copy[i] = {landmarks[i][0], landmarks[i][1], landmarks[i][2]};
    }
    const std::optional<NormalisedPose> normalised = _normalisation(copy);
    if (!normalised) return std::nullopt;
    return _convert_to_vector(*normalised);
}

std::optional<NormalisedPose> FullBodyPoseEmbedder::_normalisation(const NormalisedPose& landmarks) const {
    NormalisedPose pose = landmarks;
    // Taken by value before the loop: the hip rows are shifted too, so a centre read from the
    // changing pose would no longer be the original one.
    const Vector3 center = _get_average(pose, "left_hip", "right_hip");
    for (Vector3& row : pose) {
        for (std::size_t axis = 0; axis < 3; ++axis) row[axis] -= center[axis];
    }
    const double size = _get_pose_size(pose, _torso_size_factor);
    // The negated comparison also turns away a size that is not a number, which `size <= 0.0`
    // would let through. The division below needs a positive finite size.
    if (!(size > 0.0) || std::isinf(size)) return std::nullopt;
    for (Vector3& row : pose) {
        // With a size of 0.6, an x offset of 0.3 becomes 50. z is divided by the same x-y size,
        // which keeps the proportions between the axes.
        for (double& value : row) value = value / size * normalised_scale;
    }
    return pose;
}

double FullBodyPoseEmbedder::_get_pose_size(const NormalisedPose& landmarks, double torso_size_factor) const {
    const Vector3 hips = _get_average(landmarks, "left_hip", "right_hip");
    const Vector3 shoulders = _get_average(landmarks, "left_shoulder", "right_shoulder");
    const double torso_size = planar_length(hips, shoulders);
    double largest_spread = 0.0;
    // `largest_spread` stays the first argument of std::max, so a distance that is not a number is
    // passed over instead of replacing it.
    for (const Vector3& row : landmarks) largest_spread = std::max(largest_spread, planar_length(hips, row));
    // A torso of 0.2 gives 0.5 with the factor 2.5; a farthest point at 0.6 then sets the size,
    // while one at 0.4 leaves it to the torso.
    return std::max(torso_size * torso_size_factor, largest_spread);
}

// Each row keeps its sign and its place: classification compares embeddings row by row, so stored
// samples and the pose to classify must both be built in this order.
PoseEmbedding FullBodyPoseEmbedder::_convert_to_vector(const NormalisedPose& lm) const {
    return {_get_distance(_get_average(lm, "left_hip", "right_hip"), _get_average(lm, "left_shoulder", "right_shoulder")),
            _get_distance_by_name(lm, "left_hip", "left_knee"),
            _get_distance_by_name(lm, "right_hip", "right_knee"),
            _get_distance_by_name(lm, "left_knee", "left_ankle"),
            _get_distance_by_name(lm, "right_knee", "right_ankle"),
            _get_distance_by_name(lm, "left_shoulder", "left_knee"),
            _get_distance_by_name(lm, "right_shoulder", "right_knee"),
            _get_distance_by_name(lm, "left_ankle", "right_ankle"),
            _get_distance_by_name(lm, "left_shoulder", "left_elbow"),
            _get_distance_by_name(lm, "right_shoulder", "right_elbow"),
            _get_distance_by_name(lm, "left_elbow", "left_knee"),
            _get_distance_by_name(lm, "right_elbow", "right_knee"),
            _get_distance_by_name(lm, "left_hip", "left_ankle"),
            _get_distance_by_name(lm, "right_hip", "right_ankle"),
            _get_distance_by_name(lm, "left_shoulder", "left_ankle"),
            _get_distance_by_name(lm, "right_shoulder", "right_ankle"),
            _get_distance_by_name(lm, "left_shoulder", "right_shoulder"),
            _get_distance_by_name(lm, "left_knee", "right_knee"),
            _get_distance_by_name(lm, "left_ankle", "right_ankle")};
}

// `name` must be one of the listed names, since its position there becomes the row index directly.
const Vector3& FullBodyPoseEmbedder::_row(const NormalisedPose& landmarks, const std::string& name) const {
    const auto position = std::find(_landmark_names.begin(), _landmark_names.end(), name);
    return landmarks[static_cast<std::size_t>(position - _landmark_names.begin())];
}

Vector3 FullBodyPoseEmbedder::_get_average(const NormalisedPose& landmarks, const std::string& name_from,
                                           const std::string& name_to) const {
    return midpoint(_row(landmarks, name_from), _row(landmarks, name_to));
}

Vector3 FullBodyPoseEmbedder::_get_distance_by_name(const NormalisedPose& landmarks, const std::string& name_from,
                                                    const std::string& name_to) const {
    return _get_distance(_row(landmarks, name_from), _row(landmarks, name_to));
}

Vector3 FullBodyPoseEmbedder::_get_distance(const Vector3& lmk_from, const Vector3& lmk_to) {
    return {lmk_to[0] - lmk_from[0], lmk_to[1] - lmk_from[1], lmk_to[2] - lmk_from[2]};
}

}  // namespace corvalo
