/*
 * Gives the detector base a `get_raw_data` that throws unless overridden.
 */
#include "core/landmark_detector.hpp"

#include "core/errors.hpp"

namespace corvalo {

void LandmarkDetector::get_raw_data(RawData&, const cv::Mat&) { throw NotImplementedError(); }

}  // namespace corvalo
