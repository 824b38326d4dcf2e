// The face search's fhog features against dlib's extract_fhog_features built with the same
// instructions: bit for bit the same planes for real and random pictures of every width up to
// several cells (so every count of dlib's one-column-at-a-time last columns), several cell sizes
// and paddings, pictures too small for any cell, and every gradient.
#include <algorithm>
#include <cstring>
#include <random>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "head_module/face_search.hpp"
#include "head_module/support/face_pictures.hpp"

namespace corvalo {
namespace {

bool same_bits(const FaceSearch::Features& a, const FaceSearch::Features& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].nr() != b[i].nr() || a[i].nc() != b[i].nc()) return false;
        for (long r = 0; r < a[i].nr(); ++r) {
            if (std::memcmp(&a[i][r][0], &b[i][r][0], sizeof(float) * static_cast<std::size_t>(a[i].nc())) != 0) {
                return false;
            }
        }
    }
    return true;
}

// Noise below a flat upper half: strong gradients of every orientation beside none at all.
cv::Mat random_picture(int rows, int cols, std::mt19937& random) {
    std::uniform_int_distribution<int> value(0, 255);
    cv::Mat picture(rows, cols, CV_8UC1, cv::Scalar(90));
    for (int r = rows / 2; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) picture.at<unsigned char>(r, c) = static_cast<unsigned char>(value(random));
    }
    return picture;
}

void expect_dlibs_features(const FaceSearchKernels& kernels, const cv::Mat& picture, int cell_size, int rows_padding,
                           int cols_padding) {
    SCOPED_TRACE(::testing::Message() << picture.rows << " x " << picture.cols << ", cell " << cell_size << ", padding "
                                    << rows_padding << " x " << cols_padding);
    const dlib::cv_image<unsigned char> image(picture);
    FaceSearch::Features expected, found;
    kernels.extract_dlib_features(image, expected, cell_size, rows_padding, cols_padding);
    kernels.extract_features(image, found, cell_size, rows_padding, cols_padding);
    ASSERT_EQ(found.size(), 31u);
    EXPECT_TRUE(same_bits(found, expected));
}

class FhogExtractor : public ::testing::TestWithParam<InstructionSet> {};

TEST_P(FhogExtractor, GivesDlibsBitsOnRandomPicturesOfEveryWidth) {
    const FaceSearchKernels& kernels = face_search_kernels(GetParam());
    std::mt19937 random(11);
    for (const int rows : {1, 9, 20, 37}) {
        for (int cols = 1; cols <= 70; ++cols) {
            const cv::Mat picture = random_picture(rows, cols, random);
            for (const int cell_size : {8, 3, 5}) expect_dlibs_features(kernels, picture, cell_size, 1, 1);
            expect_dlibs_features(kernels, picture, 8, 10, 9);
        }
    }
}

// Every gradient a grey picture can have, (-255 .. 255)^2, each at a pixel of its own whose four
// neighbours no other such pixel uses: a wrong orientation or length moves a vote.
TEST_P(FhogExtractor, GivesDlibsBitsForEveryGradient) {
    constexpr int steps = 511;
    cv::Mat picture(3 * steps, 3 * steps, CV_8UC1, cv::Scalar(0));
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            const int gy = i - 255;
            const int gx = j - 255;
            const int y = 3 * i + 1;
            const int x = 3 * j + 1;
            picture.at<unsigned char>(y, x - 1) = static_cast<unsigned char>(std::max(-gx, 0));
            picture.at<unsigned char>(y, x + 1) = static_cast<unsigned char>(std::max(gx, 0));
            picture.at<unsigned char>(y - 1, x) = static_cast<unsigned char>(std::max(-gy, 0));
            picture.at<unsigned char>(y + 1, x) = static_cast<unsigned char>(std::max(gy, 0));
        }
    }
    expect_dlibs_features(face_search_kernels(GetParam()), picture, 8, 1, 1);
}

TEST_P(FhogExtractor, GivesDlibsBitsOnRealPicturesAndTheirLevels) {
    const auto pictures = testing::grey_face_pictures();
    if (pictures.empty()) GTEST_SKIP() << "no test data";
    const FaceSearchKernels& kernels = face_search_kernels(GetParam());
    for (const auto& [name, picture] : pictures) {
        SCOPED_TRACE(name);
        for (const double scale : {1.0, 0.83, 0.5}) {
            cv::Mat level;
            cv::resize(picture, level, cv::Size(), scale, scale, cv::INTER_AREA);
            expect_dlibs_features(kernels, level, 8, 10, 10);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Supported, FhogExtractor, ::testing::ValuesIn(supported_instruction_sets()),
                         [](const auto& info) { return to_string(info.param); });

}  // namespace
}  // namespace corvalo
