/*
 * Classifies a pose by letting the nearest stored samples vote for their class. Construction lists
 * the folder, reads the sample files whose stem is selected and keeps the embedding of each pose
 * that has one. A call embeds the given pose with the same embedder, ranks the samples by distance
 * and counts the classes among the closest. Calls only read the loaded samples, so classifying
 * does not change later results.
 */
#include "body_module/classification/pose_classification.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "body_module/classification/pose_sample_file.hpp"
#include "core/errors.hpp"

namespace corvalo {
namespace {

constexpr std::size_t nearest_count = 10;
constexpr std::array<double, 3> axis_weights{1.0, 1.0, 0.2};
const std::string file_ending = ".csv";
const std::string calibrated_suffix = "_calibrated";

// The weights apply before squaring: a z difference of 10 counts as 2 and adds 4 to the sum, where
// the same x difference adds 100.
double distance(const PoseEmbedding& a, const PoseEmbedding& b) {
    double sum = 0.0;
    for (std::size_t row = 0; row < a.size(); ++row) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double d = (a[row][axis] - b[row][axis]) * axis_weights[axis];
            sum += d * d;
        }
    }
    return std::sqrt(sum);
}

std::string without_calibrated(std::string stem) {
    // The search restarts at the beginning after each erase, so a suffix formed by joining the
    // text around a removed one goes too.
    for (auto at = stem.find(calibrated_suffix); at != std::string::npos; at = stem.find(calibrated_suffix)) {
        stem.erase(at, calibrated_suffix.size());
    }
    return stem;
}

std::vector<std::string> sample_file_names(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw RuntimeError("Could not list the pose sample folder " + folder.string() + ": " + error.message());
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(file_ending)) names.push_back(name);
    }
    // Directory order is unspecified; sorting fixes the load order, which decides ties between
    // equal distances.
    std::sort(names.begin(), names.end());
    return names;
}

std::string quoted_list(const std::vector<std::string>& names) {
    std::string text = "[";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", '" : "'") + names[i] + "'";
    return text + "]";
}

}  // namespace

// Loading runs in the body because it uses the embedder and the selection, which must be built by
// then. The stream is kept by reference and has to outlive any later load_samples call.
PoseClassification::PoseClassification(const std::filesystem::path& model_folder,
                                       std::vector<std::string> selected_pose_classes, std::ostream& diagnostics)
    : selected_pose_classes(std::move(selected_pose_classes)), _diagnostics(diagnostics) {
    pose_samples = load_samples(model_folder, pose_embedder);
}

std::vector<PoseSample> PoseClassification::load_samples(const std::filesystem::path& model_folder,
                                                         const FullBodyPoseEmbedder& embedder) {
    // Listed before the selection is touched, so a folder that cannot be opened leaves both name
    // lists as they were.
    const std::vector<std::string> file_names = sample_file_names(model_folder);
    selectedPoseClassesCalibrated.clear();
    // A selection of "squat" ends up as "squat" and "squat_calibrated", the stems compared with
    // the file names below.
    for (const std::string& name : selected_pose_classes) selectedPoseClassesCalibrated.push_back(name + calibrated_suffix);
    selected_pose_classes.insert(selected_pose_classes.end(), selectedPoseClassesCalibrated.begin(),
                                 selectedPoseClassesCalibrated.end());
    _diagnostics << "Selected Pose Classes: " << quoted_list(selected_pose_classes) << '\n';

    std::vector<PoseSample> samples;
    for (const std::string& file_name : file_names) {
        const std::string stem = file_name.substr(0, file_name.size() - file_ending.size());
        if (std::find(selected_pose_classes.begin(), selected_pose_classes.end(), stem) == selected_pose_classes.end()) {
            continue;
        }
        // Both files of a class vote as one: samples from squat_calibrated.csv get the class
        // squat.
        const std::string class_name = without_calibrated(stem);
        for (StoredPose& pose : read_pose_sample_file(model_folder / file_name)) {
            std::optional<PoseEmbedding> embedding = embedder(pose.landmarks);
            if (!embedding) continue;
            samples.push_back({std::move(pose.name), pose.landmarks, class_name, *embedding});
        }
    }
    _diagnostics << "Number of samples: " << samples.size() << '\n';
    return samples;
}

void PoseClassification::set_selected_pose_classes(std::vector<std::string> classes) {
    selected_pose_classes = std::move(classes);
}

PoseVotes PoseClassification::operator()(const PoseArray& pose_landmarks) const {
    const std::optional<PoseEmbedding> embedding = pose_embedder(pose_landmarks);
    if (!embedding) return {};
    std::vector<std::pair<double, std::size_t>> nearest;
    nearest.reserve(pose_samples.size());
    for (std::size_t i = 0; i < pose_samples.size(); ++i) {
        nearest.emplace_back(distance(pose_samples[i].embedding, *embedding), i);
    }
    // Not-a-number distances after every number; equal distances keep the load order.
    std::stable_sort(nearest.begin(), nearest.end(), [](const auto& a, const auto& b) {
        // A plain `<` would treat not-a-number as equal to every distance and break the strict
        // weak ordering the sort requires.
        if (std::isnan(a.first) || std::isnan(b.first)) return !std::isnan(a.first) && std::isnan(b.first);
        return a.first < b.first;
    });
    // With 4 samples loaded there are 4 votes in total; with 10 or more there are 10.
    nearest.resize(std::min(nearest.size(), nearest_count));
    PoseVotes votes;
    for (const auto& [d, index] : nearest) ++votes[pose_samples[index].class_name];
    return votes;
}

}  // namespace corvalo
