#pragma once
// Pose detection on a whole frame.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "hand_module/tracking/detection.hpp"
#include "hand_module/tracking/detection_decoder.hpp"
#include "hand_module/tracking/ssd_anchors.hpp"

namespace corvalo::inference {
class ModelRunner;
}

namespace corvalo::body_tracking {

using hand_tracking::Detection;

// What the tracker needs of a pose detector (a seam for tests).
class PoseDetector {
public:
    virtual ~PoseDetector() = default;
    // Bodies found in a normalized_rgb picture, in frame-normalised units, best score first. Each
    // box is the face's; keypoint 0 is the hips' centre, 1 gives the body's size and rotation.
    virtual std::vector<Detection> detect(const cv::Mat& rgb_picture) = 0;
};

// The pose detector's anchors: 224 x 224 input, strides 8, 16, 32, 32, 32 (2254 anchors).
hand_tracking::SsdAnchorOptions pose_anchor_options();

// The pose detector's decoding: 12 values a row (box, then 4 keypoints), all scaled by 224.
hand_tracking::DetectionDecoderOptions pose_decoder_options(float min_score);

// MediaPipe's pose detection model: the frame letterboxed into 224 x 224 RGB in [-1, 1] with
// padding -1, decoded on the 2254 anchors, scores at least `min_score` kept, weighted non-max
// suppression of the face boxes at IoU 0.3, letterbox removed.
class PoseDetectionModel : public PoseDetector {
public:
    // Fails with RuntimeError naming the file when it is missing, damaged or not this model.
    PoseDetectionModel(const std::string& model_path, int thread_count, float min_score);
    ~PoseDetectionModel() override;

    std::vector<Detection> detect(const cv::Mat& rgb_picture) override;
    // Whether the model runs on the shared thread pool (it pays there) or on the caller alone.
    bool runs_on_pool() const;

private:
    std::unique_ptr<inference::ModelRunner> runner_;
    std::vector<hand_tracking::Anchor> anchors_;
    hand_tracking::DetectionDecoderOptions decoder_;
};

}  // namespace corvalo::body_tracking
