#pragma once
// The hand landmark model run on one rotated crop of a frame.

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "hand_module/tracking/hand_landmarks.hpp"
#include "hand_module/tracking/normalized_rect.hpp"
#include "inference/model_runner.hpp"

namespace corvalo::hand_tracking {

struct HandEstimate {
    HandLandmarks landmarks;  // frame-normalised
    float presence = 0.f;     // probability that the crop holds a hand
    std::string handedness;   // "Left" or "Right", as on a mirrored picture
    float handedness_score = 0.f;
};

// What the tracker needs of a landmark model (a seam for tests).
class HandLandmarkEstimator {
public:
    virtual ~HandLandmarkEstimator() = default;
    // The hand in `region` of a normalized_rgb picture.
    virtual HandEstimate estimate(const cv::Mat& rgb_picture, const NormalizedRect& region) = 0;
};

// MediaPipe's full hand landmark model: the region sampled into 224 x 224 RGB with replicated
// borders; landmarks projected back to the frame with z scaled as MediaPipe does; handedness from
// the model's score of "Left".
class HandLandmarkModel : public HandLandmarkEstimator {
public:
    // Fails with RuntimeError naming the file when it is missing, damaged or not this model.
    HandLandmarkModel(const std::string& model_path, int thread_count,
                      inference::Runtime runtime = inference::Runtime::cheapest);
    ~HandLandmarkModel() override;

    HandEstimate estimate(const cv::Mat& rgb_picture, const NormalizedRect& region) override;

    // The runtime the model runs on (never `cheapest`).
    inference::Runtime runtime() const;

private:
    std::unique_ptr<inference::ModelRunner> runner_;
};

}  // namespace corvalo::hand_tracking
