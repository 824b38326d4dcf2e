#pragma once
// FullBodyPoseEmbedder: a body pose as 19 difference vectors that no longer depend on where the
// body stands in the picture or how large it is there.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "body_module/classification/pose_array.hpp"

namespace corvalo {

using Vector3 = std::array<double, 3>;
inline constexpr std::size_t embedding_rows = 19;
using PoseEmbedding = std::array<Vector3, embedding_rows>;
using NormalisedPose = std::array<Vector3, pose_landmark_count>;

class FullBodyPoseEmbedder {
public:
    FullBodyPoseEmbedder();

    // The pose centred on the hips' midpoint, divided by its size, times 100, described by the 19
    // differences. None when the pose size is 0 or infinite (all points at one x-y place, or one
    // at infinity); a coordinate that is not a number makes rows that are not numbers. The pose is
    // unchanged.
    std::optional<PoseEmbedding> operator()(const PoseArray& landmarks) const;

    // The pose size: the larger of the torso (shoulders' to hips' midpoint, x-y only) times
    // `_torso_size_factor` and the largest x-y distance of a point from the hips' midpoint.
    double _get_pose_size(const NormalisedPose& landmarks, double _torso_size_factor) const;

private:
    std::optional<NormalisedPose> _normalisation(const NormalisedPose& landmarks) const;
    PoseEmbedding _convert_to_vector(const NormalisedPose& landmarks) const;
    Vector3 _get_average(const NormalisedPose& landmarks, const std::string& name_from,
                         const std::string& name_to) const;
    Vector3 _get_distance_by_name(const NormalisedPose& landmarks, const std::string& name_from,
                                  const std::string& name_to) const;
    static Vector3 _get_distance(const Vector3& lmk_from, const Vector3& lmk_to);
    const Vector3& _row(const NormalisedPose& landmarks, const std::string& name) const;

    double _torso_size_factor;
    std::vector<std::string> _landmark_names;
};

}  // namespace corvalo
