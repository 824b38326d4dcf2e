#pragma once
// PoseSample: one stored pose of a pose class.

#include <string>

#include "body_module/classification/full_body_pose_embedder.hpp"

namespace corvalo {

struct PoseSample {
    std::string name;
    PoseArray landmarks;
    std::string class_name;
    PoseEmbedding embedding;
};

}  // namespace corvalo
