/*
 * Runs the landmark network on one rotated crop: the region is sampled straight into the runner's
 * input, the model runs, and its outputs become an estimate in frame units. Every call reuses the
 * one runner, so calls on the same object must not overlap.
 */
#include "hand_module/tracking/hand_landmark_estimator.hpp"

#include "hand_module/tracking/image_to_tensor.hpp"
#include "hand_module/tracking/landmark_projection.hpp"
#include "hand_module/tracking/model_shape_check.hpp"

namespace corvalo::hand_tracking {
namespace {

constexpr int input_size = 224;
constexpr TensorLayout crop_input{input_size, input_size, true, TensorBorder::replicate};
constexpr LandmarkDecoding landmark_decoding{input_size, input_size, 0.4f};

enum Output : std::size_t { landmarks_output = 0, presence_output = 1, handedness_output = 2 };

}  // namespace

HandLandmarkModel::HandLandmarkModel(const std::string& model_path, int thread_count, inference::Runtime runtime)
    : runner_(std::make_unique<inference::ModelRunner>(model_path, thread_count, inference::PoolUse::where_it_pays,
                                                       runtime)) {
    // The outputs are looked up by position through Output, so this order matters; the fourth
    // tensor must be present but is not read.
    check_model_shapes(*runner_, model_path, {{1, input_size, input_size, 3}, {{1, 63}, {1, 1}, {1, 1}, {1, 63}}});
}

HandLandmarkModel::~HandLandmarkModel() = default;

inference::Runtime HandLandmarkModel::runtime() const { return runner_->runtime(); }

HandEstimate HandLandmarkModel::estimate(const cv::Mat& rgb_picture, const NormalizedRect& region) {
    // The padding is dropped because the region should be square in pixels, like the input;
    // project_landmarks relies on the same.
    image_to_tensor(rgb_picture, region, crop_input, runner_->input(0));
    runner_->run();
    HandEstimate estimate;
    estimate.landmarks =
        project_landmarks(decode_landmarks(runner_->output(landmarks_output), landmark_decoding), region);
    estimate.presence = runner_->output(presence_output)[0];
    const float left_score = runner_->output(handedness_output)[0];
    // A tie at 0.5 counts as "Left". A score of 0.2 gives "Right" with 0.8.
    const bool left = left_score >= 1.f - left_score;
    estimate.handedness = left ? "Left" : "Right";
    estimate.handedness_score = left ? left_score : 1.f - left_score;
    return estimate;
}

}  // namespace corvalo::hand_tracking
