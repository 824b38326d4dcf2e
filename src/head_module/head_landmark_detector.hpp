#pragma once
// HeadLandmarkDetector: the first face of each frame as the 68 points of dlib's face shape model, in
// pixels of the frame scaled to general/camera/camera_w, and the normalised nose point, under "head".

#include <array>
#include <string>

#include <opencv2/core.hpp>

#include "core/landmark_detector.hpp"
#include "head_module/face_shape_finder.hpp"

namespace corvalo {

class HeadLandmarkDetector : public LandmarkDetector {
public:
    // Loads HEAD_MODEL_PATH(), then reads general/camera/camera_w and general/camera/camera_h (see
    // head_frame_size.hpp), then times the face search on one thread and on two and keeps the
    // second only where it pays. Fails naming the model file when it is missing or damaged, or the key
    // of a missing or unusable value.
    HeadLandmarkDetector();

    // ml_models/head/shape_predictor_68_face_landmarks.dat in the data folder.
    static std::string HEAD_MODEL_PATH();

    // For the first face found, stores "0" to "67" as [x, y] whole pixels and then nose_point; stores
    // nothing when no face is found. The image is left unchanged.
    void get_raw_data(RawData& raw_data, const cv::Mat& image) override;

    // The frame scaled to the width camera_w (area interpolation, height truncated), grey and
    // contrast-equalised (CLAHE, clip limit 2, 8 x 8 tiles). The frame is left unchanged.
    cv::Mat _process_frame(const cv::Mat& frame_image) const;

    // The face found in a picture made by _process_frame, as the detector stores it.
    const FaceShapeFinder& face_shape_finder() const { return finder; }

private:
    void _add_normalized_nose_point(RawData& raw_data, const std::array<cv::Point, 68>& landmarks_array) const;

    FaceShapeFinder finder;
    int _cam_w;
    int _cam_h;
};

}  // namespace corvalo
