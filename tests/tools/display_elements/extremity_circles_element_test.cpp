/*
 * Checks the overlay that draws a filled circle with a count for each entry of a JSON map. An
 * entry holds a position, a flag that picks green or red, and an integer count. The tests probe
 * single pixels for the circles and bounding boxes of black pixels for the labels. They also fix
 * the drawing order, the clipping at the frame edge and the rule that a rejected update changes
 * nothing.
 */
#include "tools/display_elements/extremity_circles_element.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/errors.hpp"
#include "support/pictures.hpp"

namespace corvalo {
namespace {

using testing::pixel;

const cv::Scalar frame_colour(200, 200, 200);
const cv::Vec3b green(0, 255, 0), red(0, 0, 255), black(0, 0, 0), background(200, 200, 200);

Json circles(const Json& entries) { return {{"extremity_circles_dict", entries}}; }

cv::Mat drawn(ExtremityCirclesElement& element) {
    cv::Mat frame = testing::plain_frame(640, 480, frame_colour);
    element.update_display(frame);
    return frame;
}

// Gives the bounds of the purely black pixels, relative to the image passed in. Nothing but label
// text is black in these frames; a frame with several labels must be cropped first, or the box
// spans them all.
cv::Rect black_label(const cv::Mat& frame) {
    cv::Mat mask;
    cv::inRange(frame, cv::Scalar(0, 0, 0), cv::Scalar(0, 0, 0), mask);
    return cv::boundingRect(mask);
}

TEST(ExtremityCirclesElement, ActiveTriggersAreGreenOthersRedEachWithItsCount) {
    ExtremityCirclesElement element;
    element.update(circles({{"left_hand", {{100, 200}, true, 5}}, {"right_foot", {{400, 300}, false, 0}}}));
    const cv::Mat frame = drawn(element);
    // The probes bracket a radius of 30. Offsets of 29 and of (20, 20), about 28.3 from the
    // centre, lie inside; 31 and (22, 22), about 31.1, lie outside.
    for (const auto& [centre, colour] : {std::pair{cv::Point(100, 200), green}, std::pair{cv::Point(400, 300), red}}) {
        EXPECT_EQ(pixel(frame, centre.x + 29, centre.y), colour);
        EXPECT_EQ(pixel(frame, centre.x, centre.y - 29), colour);
        EXPECT_EQ(pixel(frame, centre.x - 20, centre.y + 20), colour);
        EXPECT_EQ(pixel(frame, centre.x + 31, centre.y), background);
        EXPECT_EQ(pixel(frame, centre.x + 22, centre.y + 22), background);
    }
    // The label: measured at scale 0.8, written at 0.6 from (x - w / 2, y + h / 2).
    int baseline = 0;
    // Measuring at a larger scale than the one used for drawing shifts the text left of the true
    // centre. The expected picture repeats this so that the pixels agree exactly.
    const cv::Size size = cv::getTextSize("5", cv::FONT_HERSHEY_SIMPLEX, 0.8, 2, &baseline);
    cv::Mat expected = testing::plain_frame(640, 480, frame_colour);
    cv::circle(expected, cv::Point(100, 200), 30, cv::Scalar(0, 255, 0), cv::FILLED);
    cv::putText(expected, "5", cv::Point(100 - size.width / 2, 200 + size.height / 2), cv::FONT_HERSHEY_SIMPLEX,
                0.6, cv::Scalar(0, 0, 0), 2);
    // The crop covers columns 60 to 139 and rows 160 to 239, enough for the whole first circle and
    // clear of the second, which the expected frame lacks.
    EXPECT_EQ(cv::norm(frame(cv::Rect(60, 160, 80, 80)), expected(cv::Rect(60, 160, 80, 80)), cv::NORM_INF), 0);
    const cv::Rect five = black_label(frame(cv::Rect(60, 160, 80, 80)));
    EXPECT_GT(five.area(), 20);
    EXPECT_GT(black_label(frame(cv::Rect(360, 260, 80, 80))).area(), 20);  // the 0
    EXPECT_TRUE(testing::matches_expected_picture(frame, "overlays/extremity_circles.png"));
}

TEST(ExtremityCirclesElement, LongerCountsStartFurtherLeft) {
    ExtremityCirclesElement element;
    element.update(circles({{"t", {{100, 100}, false, 5}}}));
    const int five_left = black_label(drawn(element)).x;
    element.update(circles({{"t", {{100, 100}, false, 10}}}));
    // Half the measured width is subtracted from the centre, so the wider "10" begins further left
    // than "5".
    const cv::Rect ten = black_label(drawn(element));
    EXPECT_LT(ten.x, five_left);
    EXPECT_LT(ten.x + ten.width / 2, 100);  // a little left of the centre
}

TEST(ExtremityCirclesElement, TheLaterTriggerLiesOnTop) {
    ExtremityCirclesElement element;
    element.update(circles({{"first", {{100, 100}, false, 1}}, {"second", {{130, 100}, true, 2}}}));
    // The point (115, 80) is 25 pixels from both centres, since 15 and 20 are the legs in each
    // case, so it lies in both circles and shows which was drawn last.
    EXPECT_EQ(pixel(drawn(element), 115, 80), green);
    // The same two entries in swapped order: the map has to keep insertion order for the result to
    // change.
    element.update(circles({{"second", {{130, 100}, true, 2}}, {"first", {{100, 100}, false, 1}}}));
    EXPECT_EQ(pixel(drawn(element), 115, 80), red);
}

TEST(ExtremityCirclesElement, AnEmptyMapDrawsNothingAndFarSpotsAreClipped) {
    ExtremityCirclesElement element;
    element.update(circles(Json::object()));
    EXPECT_EQ(testing::count_colour(drawn(element), background), 640 * 480);
    // The first y does not fit in 32 bits and must not wrap back into view. The second centre is
    // off the right edge, but column 639 is only 11 pixels away and is still painted.
    element.update(circles({{"t", {{-10, 5000000000LL}, true, 1}}, {"u", {{650, 10}, true, 1}}}));
    EXPECT_EQ(pixel(drawn(element), 639, 10), green);
}

TEST(ExtremityCirclesElement, BadEntriesLeaveTheCirclesAsTheyWere) {
    ExtremityCirclesElement element;
    element.update(circles({{"t", {{100, 100}, true, 3}}}));
    const cv::Mat before = drawn(element);
    // Besides missing or misnamed keys, the cases are a number for the flag, a fractional
    // coordinate, a missing count, a real count and a bare number for the position.
    for (const Json& args :
         {Json::object(), Json{{"extremity_circles", Json::object()}}, circles({{"t", {{100, 100}, 1, 3}}}),
          circles({{"t", {{100.5, 100}, true, 3}}}), circles({{"t", {{100, 100}, true}}}),
          circles({{"t", {{100, 100}, true, 3.0}}}), circles({{"t", {100, true, 3}}})}) {
        EXPECT_THROW(element.update(args), TypeError) << args.dump();
    }
    EXPECT_EQ(cv::norm(drawn(element), before, cv::NORM_INF), 0);
}

}  // namespace
}  // namespace corvalo
