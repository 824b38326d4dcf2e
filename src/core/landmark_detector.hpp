#pragma once
// LandmarkDetector: finds one kind of body part in a frame (abstract).

#include <opencv2/core.hpp>

#include "core/raw_data.hpp"

namespace corvalo {

class LandmarkDetector {
public:
    virtual ~LandmarkDetector() = default;

    // Adds the landmarks of every body part of its kind found in `image` to `raw_data`, under the
    // module's tracker names; adds nothing for a part it does not find; leaves the image unchanged.
    // The base fails with NotImplementedError.
    virtual void get_raw_data(RawData& raw_data, const cv::Mat& image);

protected:
    LandmarkDetector() = default;
};

}  // namespace corvalo
