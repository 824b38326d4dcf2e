#pragma once
// Pixel helpers for drawing tests, and the comparison with an expected picture.

#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace corvalo::testing {

// A frame of one colour, 8-bit BGR.
cv::Mat plain_frame(int width, int height, const cv::Scalar& colour = cv::Scalar(0, 0, 0));

// The (blue, green, red) pixel at column x, row y.
cv::Vec3b pixel(const cv::Mat& image, int x, int y);

// How many pixels of the image have exactly this colour.
int count_colour(const cv::Mat& image, const cv::Vec3b& colour);

// Compares the image with tests/fixtures/<name> (a PNG) pixel for pixel. The image is also written
// to <build>/pictures/<name> for a look; with CORVALO_UPDATE_PICTURES=1 in the environment it
// becomes the new expected picture.
::testing::AssertionResult matches_expected_picture(const cv::Mat& image, const std::string& name);

}  // namespace corvalo::testing
