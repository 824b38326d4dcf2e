#pragma once
// PoseClassification: nearest-neighbour classification of a body pose against stored samples.

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "body_module/classification/full_body_pose_embedder.hpp"
#include "body_module/classification/pose_sample.hpp"

namespace corvalo {

// Pose class name -> its votes among the nearest samples.
using PoseVotes = std::map<std::string, int>;

class PoseClassification {
public:
    // Loads the samples of the selected classes from model_folder at once (load_samples), writing
    // its two lines to `diagnostics`. Fails with RuntimeError naming the folder when it cannot be
    // listed, and as read_pose_sample_file does for a file or line that cannot be read.
    PoseClassification(const std::filesystem::path& model_folder, std::vector<std::string> selected_pose_classes = {},
                       std::ostream& diagnostics = std::cout);

    // Reads, in name order, the files <C>.csv and <C>_calibrated.csv of each selected class C, for
    // class C; every other entry of the folder is ignored. Extends selected_pose_classes with the
    // calibrated names. A sample whose pose has size 0 is left out.
    std::vector<PoseSample> load_samples(const std::filesystem::path& model_folder,
                                         const FullBodyPoseEmbedder& pose_embedder);

    // Replaces the stored selection; the loaded samples stay.
    void set_selected_pose_classes(std::vector<std::string> selected_pose_classes);

    // The classes of the 10 samples nearest to the pose (distance of the embeddings with z weighed
    // 0.2; ties to the sample loaded first; distances that are not numbers last), with their counts.
    // Empty when there are no samples or the pose has size 0.
    PoseVotes operator()(const PoseArray& pose_landmarks) const;

    FullBodyPoseEmbedder pose_embedder;
    std::vector<std::string> selected_pose_classes;
    std::vector<std::string> selectedPoseClassesCalibrated;
    std::vector<PoseSample> pose_samples;

private:
    std::ostream& _diagnostics;
};

}  // namespace corvalo
