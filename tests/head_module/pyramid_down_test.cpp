// The face search's pyramid levels against dlib's pyramid_down<6> built with the same instructions:
// the same size and bytes for random pictures of every width up to several blocks of four columns
// (so every count of dlib's one-column-at-a-time last columns), for a real picture level by level,
// and for pictures too small to shrink.
#include <cstring>
#include <random>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "head_module/face_search.hpp"
#include "head_module/support/reference_faces.hpp"

namespace corvalo {
namespace {

void expect_dlibs_level(const FaceSearchKernels& kernels, const cv::Mat& picture) {
    SCOPED_TRACE(::testing::Message() << picture.rows << " x " << picture.cols);
    const dlib::cv_image<unsigned char> image(picture);
    dlib::array2d<unsigned char> expected, found;
    kernels.dlib_shrink(image, expected);
    kernels.shrink(image, found);
    ASSERT_EQ(found.nr(), expected.nr());
    ASSERT_EQ(found.nc(), expected.nc());
    for (long r = 0; r < found.nr(); ++r) {
        EXPECT_EQ(std::memcmp(&found[r][0], &expected[r][0], static_cast<std::size_t>(found.nc())), 0) << "row " << r;
    }
}

class PyramidDown : public ::testing::TestWithParam<InstructionSet> {};

TEST_P(PyramidDown, GivesDlibsBytesForEveryWidth) {
    const FaceSearchKernels& kernels = face_search_kernels(GetParam());
    std::mt19937 random(5);
    std::uniform_int_distribution<int> value(0, 255);
    for (const int rows : {1, 2, 6, 7, 25}) {
        for (int cols = 1; cols <= 70; ++cols) {
            cv::Mat picture(rows, cols, CV_8UC1);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) picture.at<unsigned char>(r, c) = static_cast<unsigned char>(value(random));
            }
            expect_dlibs_level(kernels, picture);
        }
    }
}

TEST_P(PyramidDown, GivesDlibsBytesOnARealPictureLevelByLevel) {
    const auto testdata = testing::face_testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data";
    const FaceSearchKernels& kernels = face_search_kernels(GetParam());
    cv::Mat level = cv::imread((testdata / "faces/face_neutral_frontal_grace_hopper.jpg").string(), cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(level.empty());
    while (level.cols > 1 && level.rows > 1) {
        expect_dlibs_level(kernels, level);
        dlib::array2d<unsigned char> down;
        kernels.dlib_shrink(dlib::cv_image<unsigned char>(level), down);
        if (down.size() == 0) break;
        level = cv::Mat(static_cast<int>(down.nr()), static_cast<int>(down.nc()), CV_8UC1, &down[0][0],
                        static_cast<std::size_t>(down.width_step()))
                    .clone();
    }
}

INSTANTIATE_TEST_SUITE_P(Supported, PyramidDown, ::testing::ValuesIn(supported_instruction_sets()),
                         [](const auto& info) { return to_string(info.param); });

}  // namespace
}  // namespace corvalo
