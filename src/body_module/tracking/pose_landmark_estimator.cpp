/*
 * Turns one crop of a picture into landmarks in frame units and a presence score. The crop is
 * sampled into the input tensor, the model runs, and its landmark row is decoded to crop
 * fractions, refined with the heatmap and projected through the crop's region. Refinement has to
 * come before projection because the heatmap covers the crop, not the frame.
 */
#include "body_module/tracking/pose_landmark_estimator.hpp"

#include <cmath>

#include "body_module/tracking/heatmap_refinement.hpp"
#include "hand_module/tracking/image_to_tensor.hpp"
#include "hand_module/tracking/landmark_projection.hpp"
#include "hand_module/tracking/model_shape_check.hpp"
#include "inference/model_runner.hpp"

namespace corvalo::body_tracking {
namespace {

using namespace hand_tracking;

constexpr int input_size = 256;
constexpr std::size_t values_per_landmark = 5;
constexpr std::size_t heatmap_size = 64;
constexpr TensorLayout crop_input{input_size, input_size, true, TensorBorder::replicate};
constexpr HeatmapRefinement refinement{static_cast<int>(heatmap_size), static_cast<int>(heatmap_size), 7, 0.5f};

// Indices into the model's outputs, in the order of the shape list in the constructor. Outputs 2
// and 4 are checked for shape but not read.
enum Output : std::size_t { landmarks_output = 0, presence_output = 1, heatmap_output = 3 };

float sigmoid(float x) { return 1.f / (1.f + std::exp(-x)); }

}  // namespace

ModelLandmarks decode_pose_landmarks(const float* tensor, float crop_size) {
    ModelLandmarks landmarks;
    for (PoseLandmark& l : landmarks) {
        // In a crop of 256, an x of 128 becomes 0.5; a logit of 0 also becomes 0.5. Values outside
        // the crop are not clamped.
        l = {tensor[0] / crop_size, tensor[1] / crop_size, tensor[2] / crop_size, sigmoid(tensor[3]),
             sigmoid(tensor[4])};
        tensor += values_per_landmark;
    }
    return landmarks;
}

PoseLandmarkModel::PoseLandmarkModel(const std::string& model_path, int thread_count)
    : runner_(std::make_unique<inference::ModelRunner>(model_path, thread_count)) {
    constexpr std::size_t count = model_landmark_count;
    // The first output holds 39 * 5 = 195 values, which is exactly what decode_pose_landmarks
    // steps through without a bounds check.
    check_model_shapes(*runner_, model_path,
                       {{1, input_size, input_size, 3},
                        {{1, count * values_per_landmark},
                         {1, 1},
                         {1, input_size, input_size, 1},
                         {1, heatmap_size, heatmap_size, count},
                         {1, count * 3}}});
}

// Needs the complete ModelRunner, which the header only declares.
PoseLandmarkModel::~PoseLandmarkModel() = default;

PoseEstimate PoseLandmarkModel::estimate(const cv::Mat& rgb_picture, const NormalizedRect& region) {
    image_to_tensor(rgb_picture, region, crop_input, runner_->input(0));
    runner_->run();
    PoseEstimate estimate;
    // Taken as it comes, without the sigmoid that the landmarks' own logits go through.
    estimate.presence = runner_->output(presence_output)[0];
    estimate.landmarks = decode_pose_landmarks(runner_->output(landmarks_output), static_cast<float>(input_size));
    refine_from_heatmap(estimate.landmarks, runner_->output(heatmap_output), refinement);
    // Only the position changes with the projection; visibility and presence keep their decoded
    // values.
    for (PoseLandmark& l : estimate.landmarks) {
        const Landmark projected = project_point({l.x, l.y, l.z}, region);
        l.x = projected.x;
        l.y = projected.y;
        l.z = projected.z;
    }
    return estimate;
}

bool PoseLandmarkModel::runs_on_pool() const { return runner_->runs_on_pool(); }

}  // namespace corvalo::body_tracking
