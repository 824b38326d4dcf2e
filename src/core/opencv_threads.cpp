/*
 * Sets OpenCV's process-wide thread count to zero, which makes its parallel loops sequential.
 */
#include "core/opencv_threads.hpp"

#include <opencv2/core/utility.hpp>

namespace corvalo {

void run_opencv_loops_on_calling_threads() { cv::setNumThreads(0); }

}  // namespace corvalo
