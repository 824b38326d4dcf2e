#pragma once
// Palm detection on a whole frame.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "hand_module/tracking/detection.hpp"
#include "hand_module/tracking/detection_decoder.hpp"
#include "hand_module/tracking/ssd_anchors.hpp"
#include "inference/model_runner.hpp"

namespace corvalo::hand_tracking {

// What the tracker needs of a palm detector (a seam for tests).
class PalmDetector {
public:
    virtual ~PalmDetector() = default;
    // Palms found in a normalized_rgb picture, in frame-normalised units, best score first.
    virtual std::vector<Detection> detect(const cv::Mat& rgb_picture) = 0;
};

// MediaPipe's full palm detection model: the frame letterboxed into 192 x 192 RGB with zero
// padding, decoded on the 2016 anchors, scores at least `min_score` kept, weighted non-max
// suppression at IoU 0.3, letterbox removed.
class PalmDetectionModel : public PalmDetector {
public:
    // Fails with RuntimeError naming the file when it is missing, damaged or not this model.
    PalmDetectionModel(const std::string& model_path, int thread_count, float min_score,
                       inference::Runtime runtime = inference::Runtime::cheapest);
    ~PalmDetectionModel() override;

    std::vector<Detection> detect(const cv::Mat& rgb_picture) override;

private:
    std::unique_ptr<inference::ModelRunner> runner_;
    std::vector<Anchor> anchors_;
    DetectionDecoderOptions decoder_;
};

}  // namespace corvalo::hand_tracking
