/*
 * Reads single pixels and colour counts from drawn images and checks whole images against stored
 * pictures. The comparison first saves the drawn image, then optionally replaces the stored one,
 * and last loads the stored one and counts differences. Images are expected to be 8-bit with three
 * channels.
 */
#include "support/pictures.hpp"

#include <cstdlib>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "support/temporary_data_folder.hpp"

namespace corvalo::testing {

cv::Mat plain_frame(int width, int height, const cv::Scalar& colour) {
    return cv::Mat(height, width, CV_8UC3, colour);
}

// OpenCV indexes by row and then column, hence y before x.
cv::Vec3b pixel(const cv::Mat& image, int x, int y) { return image.at<cv::Vec3b>(y, x); }

int count_colour(const cv::Mat& image, const cv::Vec3b& colour) {
    int count = 0;
    for (auto it = image.begin<cv::Vec3b>(); it != image.end<cv::Vec3b>(); ++it) count += *it == colour;
    return count;
}

::testing::AssertionResult matches_expected_picture(const cv::Mat& image, const std::string& name) {
    const auto look = std::filesystem::path(CORVALO_BINARY_DIR) / "pictures" / name;
    std::filesystem::create_directories(look.parent_path());
    // Saved before any check, so the drawn picture is there to look at even when no expected one
    // exists.
    cv::imwrite(look.string(), image);
    const auto expected_path = fixture_path(name);
    const char* update = std::getenv("CORVALO_UPDATE_PICTURES");
    // Only the exact value "1" updates. The comparison still runs afterwards, against the file
    // just written.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(expected_path.parent_path());
        cv::imwrite(expected_path.string(), image);
    }
    const cv::Mat expected = cv::imread(expected_path.string(), cv::IMREAD_COLOR);
    if (expected.empty()) return ::testing::AssertionFailure() << "no expected picture " << expected_path;
    // absdiff throws on unequal sizes, so they are compared first.
    if (expected.size() != image.size()) {
        return ::testing::AssertionFailure() << "size " << image.size() << " differs from " << expected.size()
                                             << " of " << expected_path;
    }
    cv::Mat difference;
    cv::absdiff(image, expected, difference);
    // countNonZero accepts one channel only, so the channels are laid out as separate values. A
    // pixel that differs in blue and red therefore counts as 2.
    const int differing = cv::countNonZero(difference.reshape(1));
    if (differing > 0) {
        return ::testing::AssertionFailure() << differing << " channel values differ from " << expected_path
                                             << "; the drawn picture is " << look;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace corvalo::testing
