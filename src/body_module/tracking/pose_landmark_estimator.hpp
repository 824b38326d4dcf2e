#pragma once
// The pose landmark model run on one rotated crop of a frame.

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "body_module/tracking/pose_landmarks.hpp"
#include "hand_module/tracking/normalized_rect.hpp"

namespace corvalo::inference {
class ModelRunner;
}

namespace corvalo::body_tracking {

struct PoseEstimate {
    ModelLandmarks landmarks;  // frame-normalised
    float presence = 0.f;      // probability that the crop holds a body
};

// What the tracker needs of a landmark model (a seam for tests).
class PoseLandmarkEstimator {
public:
    virtual ~PoseLandmarkEstimator() = default;
    // The body in `region` of a normalized_rgb picture.
    virtual PoseEstimate estimate(const cv::Mat& rgb_picture, const hand_tracking::NormalizedRect& region) = 0;
};

// `tensor` holds 39 x (x, y, z, visibility logit, presence logit) in crop pixels of a crop of
// `crop_size`. Gives crop-normalised points (x, y and z divided by the size) with the sigmoid of
// both logits.
ModelLandmarks decode_pose_landmarks(const float* tensor, float crop_size);

// MediaPipe's full pose landmark model: the region sampled into 256 x 256 RGB with replicated
// borders; landmarks refined with the heatmap, then projected back to the frame with z scaled by
// the region's width.
class PoseLandmarkModel : public PoseLandmarkEstimator {
public:
    // Fails with RuntimeError naming the file when it is missing, damaged or not this model.
    PoseLandmarkModel(const std::string& model_path, int thread_count);
    ~PoseLandmarkModel() override;

    PoseEstimate estimate(const cv::Mat& rgb_picture, const hand_tracking::NormalizedRect& region) override;
    // Whether the model runs on the shared thread pool (it pays there) or on the caller alone.
    bool runs_on_pool() const;

private:
    std::unique_ptr<inference::ModelRunner> runner_;
};

}  // namespace corvalo::body_tracking
