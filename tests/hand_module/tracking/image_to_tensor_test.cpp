/*
 * Checks how an 8-bit BGR frame becomes a float RGB tensor: channel order, padding, rotation,
 * sampling positions and what is read outside the frame. The tests paint small frames with flat
 * colours or a ramp, so that expected values can be worked out by hand, then pass the frame
 * through normalized_rgb and the result to image_to_tensor. The output goes through a raw pointer,
 * so the Tensor must be as large as the layout given with it.
 */
#include "hand_module/tracking/image_to_tensor.hpp"

#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace corvalo::hand_tracking {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

struct Tensor {
    int width, height;
    std::vector<float> values;
    // Filled with -1, which no expected value equals, so an element that was never written cannot
    // pass for zero padding.
    Tensor(int w, int h) : width(w), height(h), values(static_cast<std::size_t>(w * h * 3), -1.f) {}
    float at(int x, int y, int channel) const {
        // Rows follow each other with the three channels of a pixel side by side: in a tensor 24
        // wide, (5, 2) channel 0 is element (2 * 24 + 5) * 3 = 159.
        return values[static_cast<std::size_t>((y * width + x) * 3 + channel)];
    }
};

// Left half of the frame blue (BGR 255, 0, 0), right half red.
cv::Mat halves(int width, int height) {
    cv::Mat frame(height, width, CV_8UC3, cv::Scalar(255, 0, 0));
    // The right part takes the rest of the width, so an odd width is covered too: 5 splits into 2
    // and 3.
    frame(cv::Rect(width / 2, 0, width - width / 2, height)).setTo(cv::Scalar(0, 0, 255));
    return frame;
}

// The whole frame, aspect kept, into the tensor with zero padding.
LetterboxPadding letterbox_whole_frame(const cv::Mat& frame, Tensor& tensor) {
    return image_to_tensor(normalized_rgb(frame), whole_frame(), {tensor.width, tensor.height, true, TensorBorder::zero},
                           tensor.values.data());
}

TEST(ImageToTensor, LetterboxesAWideFrameWithZeroRowsAndRgbOrder) {
    const cv::Mat frame(60, 120, CV_8UC3, cv::Scalar(10, 20, 30));
    Tensor tensor(24, 24);
    const LetterboxPadding padding = letterbox_whole_frame(frame, tensor);
    // The 120 x 60 frame shrinks to 24 x 12, which leaves 6 rows above and 6 below: 6 / 24 = 0.25.
    // Rows 2 and 21, read below, lie in these bands.
    EXPECT_FLOAT_EQ(padding.top, 0.25f);
    EXPECT_FLOAT_EQ(padding.bottom, 0.25f);
    EXPECT_FLOAT_EQ(padding.left, 0.f);
    EXPECT_FLOAT_EQ(padding.right, 0.f);
    EXPECT_FLOAT_EQ(tensor.at(5, 2, 0), 0.f);             // padding
    EXPECT_FLOAT_EQ(tensor.at(5, 21, 2), 0.f);            // padding
    EXPECT_FLOAT_EQ(tensor.at(12, 12, 0), 30.f / 255.f);  // red first
    EXPECT_FLOAT_EQ(tensor.at(12, 12, 1), 20.f / 255.f);
    EXPECT_FLOAT_EQ(tensor.at(12, 12, 2), 10.f / 255.f);
}

TEST(ImageToTensor, TallFramePadsLeftAndRight) {
    const cv::Mat frame(100, 50, CV_8UC3, cv::Scalar(255, 255, 255));
    Tensor tensor(10, 10);
    const LetterboxPadding padding = letterbox_whole_frame(frame, tensor);
    // The 50 x 100 frame becomes 5 x 10, leaving 2.5 columns on each side. Column 0 is wholly
    // padding and column 5 wholly picture.
    EXPECT_FLOAT_EQ(padding.left, 0.25f);
    EXPECT_FLOAT_EQ(padding.right, 0.25f);
    EXPECT_FLOAT_EQ(tensor.at(0, 5, 1), 0.f);
    EXPECT_FLOAT_EQ(tensor.at(5, 5, 1), 1.f);
}

TEST(ImageToTensor, SamplesAtPixelCentresOfTensorAndFrame) {
    // A horizontal ramp: pixel x has value 10 x.
    cv::Mat frame(8, 16, CV_8UC3);
    for (int x = 0; x < 16; ++x) frame.col(x).setTo(cv::Scalar::all(10 * x));
    // At 1:1 tensor pixel x is frame pixel x.
    Tensor same(16, 8);
    image_to_tensor(normalized_rgb(frame), whole_frame(), {16, 8, false, TensorBorder::replicate}, same.values.data());
    for (int x = 0; x < 16; ++x) EXPECT_NEAR(same.at(x, 4, 0), 10.f * x / 255.f, 1e-6f) << x;
    // At 2:1 tensor pixel x lies between frame pixels 2x and 2x + 1.
    Tensor half(8, 4);
    image_to_tensor(normalized_rgb(frame), whole_frame(), {8, 4, false, TensorBorder::replicate}, half.values.data());
    // Tensor pixel 3 has its centre at frame position 3.5 * 2 - 0.5 = 6.5, halfway between the
    // values 60 and 70, hence 65 = 20 * 3 + 5.
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(half.at(x, 2, 0), (20.f * x + 5.f) / 255.f, 1e-6f) << x;
}

TEST(ImageToTensor, QuarterTurnBringsTheRightHalfToTheTop) {
    const cv::Mat frame = halves(100, 100);
    Tensor tensor(20, 20);
    // The centre of tensor row 2 lies 0.375 above the middle (2.5 / 20 - 0.5). After the quarter
    // turn that is 0.375 to the right, at 0.875 of the frame's width, in the red half.
    image_to_tensor(normalized_rgb(frame), {0.5f, 0.5f, 1.f, 1.f, pi / 2}, {20, 20, true, TensorBorder::replicate},
                    tensor.values.data());
    EXPECT_FLOAT_EQ(tensor.at(10, 2, 0), 1.f);   // top: red, from the right half
    EXPECT_FLOAT_EQ(tensor.at(10, 17, 2), 1.f);  // bottom: blue, from the left half
    EXPECT_FLOAT_EQ(tensor.at(10, 17, 0), 0.f);
}

TEST(ImageToTensor, BorderModeDecidesWhatLiesOutsideTheFrame) {
    const cv::Mat frame = halves(100, 100);
    // A region twice the frame's size: its left quarter lies outside, left of the frame.
    const NormalizedRect region{0.5f, 0.5f, 2.f, 2.f, 0.f};
    Tensor replicated(40, 40), zeroed(40, 40);
    image_to_tensor(normalized_rgb(frame), region, {40, 40, true, TensorBorder::replicate}, replicated.values.data());
    image_to_tensor(normalized_rgb(frame), region, {40, 40, true, TensorBorder::zero}, zeroed.values.data());
    EXPECT_FLOAT_EQ(replicated.at(2, 20, 2), 1.f);  // the blue edge, repeated
    EXPECT_FLOAT_EQ(zeroed.at(2, 20, 2), 0.f);
    EXPECT_FLOAT_EQ(zeroed.at(15, 20, 2), 1.f);  // inside the frame
}

TEST(ImageToTensor, RefusesFramesThatAreNotEightBitBgrAndPicturesThatAreNotFloatRgb) {
    EXPECT_THROW(normalized_rgb(cv::Mat()), ValueError);
    EXPECT_THROW(normalized_rgb(cv::Mat(4, 4, CV_8UC1)), ValueError);
    EXPECT_THROW(normalized_rgb(cv::Mat(4, 4, CV_32FC3)), ValueError);
    Tensor tensor(4, 4);
    const TensorLayout layout{4, 4, true, TensorBorder::zero};
    // The frame is handed over without normalized_rgb, so its bytes must be refused, not read as
    // floats.
    EXPECT_THROW(image_to_tensor(cv::Mat(4, 4, CV_8UC3), whole_frame(), layout, tensor.values.data()), ValueError);
    EXPECT_THROW(image_to_tensor(cv::Mat(), whole_frame(), layout, tensor.values.data()), ValueError);
}

TEST(ImageToTensor, InterpolatesWithoutRoundingToEightBits) {
    // Halfway between 0 and 1 (of 255) stays 0.5 / 255.
    cv::Mat frame(1, 2, CV_8UC3, cv::Scalar::all(0));
    frame.at<cv::Vec3b>(0, 1) = {1, 1, 1};
    Tensor tensor(1, 1);
    image_to_tensor(normalized_rgb(frame), whole_frame(), {1, 1, false, TensorBorder::replicate}, tensor.values.data());
    // Rounding to eight bits would give 0 or 1 / 255, off by about 0.002, far beyond the
    // tolerance.
    EXPECT_NEAR(tensor.at(0, 0, 0), 0.5f / 255.f, 1e-7f);
}

TEST(ImageToTensor, LeavesTheFrameUnchanged) {
    const cv::Mat frame = halves(30, 20);
    // A const cv::Mat still shares its pixels with every copy of its header, so const alone does
    // not prove them untouched; clone() makes a separate copy to compare with.
    const cv::Mat before = frame.clone();
    Tensor tensor(8, 8);
    image_to_tensor(normalized_rgb(frame), {0.4f, 0.6f, 0.5f, 0.7f, 0.3f}, {8, 8, true, TensorBorder::replicate},
                    tensor.values.data());
    EXPECT_EQ(cv::norm(frame, before, cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace corvalo::hand_tracking
