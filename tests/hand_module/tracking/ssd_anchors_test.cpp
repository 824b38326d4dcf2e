#include "hand_module/tracking/ssd_anchors.hpp"

#include <gtest/gtest.h>

namespace corvalo::hand_tracking {
namespace {

TEST(SsdAnchors, PalmGridsGive2016AnchorsStride8First) {
    const auto anchors = generate_ssd_anchors(palm_anchor_options());
    ASSERT_EQ(anchors.size(), 2016u);
    // Stride 8: a 24 x 24 grid with 2 anchors per cell, then stride 16: 12 x 12 with 6 per cell.
    EXPECT_FLOAT_EQ(anchors[0].x_center, 0.5f / 24);
    EXPECT_FLOAT_EQ(anchors[1].x_center, 0.5f / 24);
    EXPECT_FLOAT_EQ(anchors[2].x_center, 1.5f / 24);
    EXPECT_FLOAT_EQ(anchors[2 * 24].y_center, 1.5f / 24);
    EXPECT_FLOAT_EQ(anchors[1151].x_center, 23.5f / 24);
    EXPECT_FLOAT_EQ(anchors[1151].y_center, 23.5f / 24);
    EXPECT_FLOAT_EQ(anchors[1152].x_center, 0.5f / 12);
    EXPECT_FLOAT_EQ(anchors[1157].x_center, 0.5f / 12);
    EXPECT_FLOAT_EQ(anchors[1158].x_center, 1.5f / 12);
    EXPECT_FLOAT_EQ(anchors[2015].y_center, 11.5f / 12);
    for (const Anchor& a : anchors) {
        ASSERT_EQ(a.width, 1.f);
        ASSERT_EQ(a.height, 1.f);
    }
}

TEST(SsdAnchors, OddInputSizeRoundsGridsUp) {
    SsdAnchorOptions options;
    options.input_width = 224;
    options.input_height = 224;
    options.strides = {8, 16, 32, 32, 32};
    // 28 x 28 x 2 + 14 x 14 x 2 + 7 x 7 x 6, the pose detector's count.
    EXPECT_EQ(generate_ssd_anchors(options).size(), 2254u);
    options.input_width = 100;  // ceil(100 / 32) = 4 columns in the last grid
    options.strides = {32};
    EXPECT_EQ(generate_ssd_anchors(options).size(), 4u * 7u * 2u);
}

}  // namespace
}  // namespace corvalo::hand_tracking
