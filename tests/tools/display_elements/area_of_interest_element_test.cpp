/*
 * Checks a centred rectangle whose size is given as fractions of the frame. Each test feeds
 * spacings to update and then inspects either the stored corners or the pixels that update_display
 * leaves on a plain grey frame. The corners are optional: they are absent after an update without
 * spacings, and a rejected update keeps the earlier ones.
 */
#include "tools/display_elements/area_of_interest_element.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/pictures.hpp"

namespace corvalo {
namespace {

using testing::pixel;

const cv::Vec3b blue(255, 0, 0);
const cv::Vec3b grey(40, 40, 40);

struct Corners {
    std::string label;
    double width, height;
    Json spacings;
    cv::Point start, end;
};

// GoogleTest finds this overload by argument lookup and prints the label for a failing case
// instead of raw bytes.
void PrintTo(const Corners& c, std::ostream* out) { *out << c.label; }

class AreaOfInterestCorners : public ::testing::TestWithParam<Corners> {};

TEST_P(AreaOfInterestCorners, AreCentredAndTruncated) {
    const auto& c = GetParam();
    // The constructor takes the height first, the reverse of the order in Corners.
    AreaOfInterestElement element(c.height, c.width);
    element.update(c.spacings);
    // Stops the test here when a corner is missing, since the lines below dereference both.
    ASSERT_TRUE(element.aoi_start() && element.aoi_end());
    EXPECT_EQ(*element.aoi_start(), c.start);
    EXPECT_EQ(*element.aoi_end(), c.end);
}

// A corner lies at (size - spacing * size) / 2 and its opposite at (size + spacing * size) / 2,
// with the fraction dropped. For worked_example 640 * 9 / 13 is about 443.08, giving 98.46 and
// 541.54, hence 98 and 541. A spacing above 1 puts the start below zero: 640 * 1.5 = 960 gives
// -160 and 800.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaOfInterestCorners,
    ::testing::Values(
        Corners{"worked_example", 640, 480, {{"width_spacing", 9.0 / 13}, {"height_spacing", 0.5}}, {98, 120}, {541, 360}},
        Corners{"halves", 640, 480, {{"width_spacing", 0.5}, {"height_spacing", 0.5}}, {160, 120}, {480, 360}},
        Corners{"integer_spacings", 640, 480, {{"width_spacing", 1}, {"height_spacing", 1}}, {0, 0}, {640, 480}},
        Corners{"odd_size", 321, 239, {{"width_spacing", 0.5}, {"height_spacing", 0.5}}, {80, 59}, {240, 179}},
        Corners{"beyond_the_frame", 640, 480, {{"width_spacing", 1.5}, {"height_spacing", 2}}, {-160, -240}, {800, 720}}));

TEST(AreaOfInterestElement, DrawsAOnePixelBlueOutline) {
    AreaOfInterestElement element(480.0, 640.0);
    element.update({{"width_spacing", 9.0 / 13}, {"height_spacing", 0.5}});
    cv::Mat frame = testing::plain_frame(640, 480, cv::Scalar(40, 40, 40));
    element.update_display(frame);
    for (const cv::Point p : {cv::Point(98, 120), cv::Point(541, 360), cv::Point(98, 240), cv::Point(300, 120),
                              cv::Point(541, 200), cv::Point(300, 360)}) {
        EXPECT_EQ(pixel(frame, p.x, p.y), blue) << p;
    }
    // Neighbours just inside and just outside the outline stay grey, which proves the line is one
    // pixel thick and the rectangle unfilled.
    for (const cv::Point p : {cv::Point(99, 121), cv::Point(97, 240), cv::Point(542, 240), cv::Point(300, 361)}) {
        EXPECT_EQ(pixel(frame, p.x, p.y), grey) << p;
    }
    // Two full rows of 444 pixels plus two sides of 239, leaving out the corners already counted
    // in the rows: 1366 in all.
    EXPECT_EQ(testing::count_colour(frame, blue), 2 * (541 - 98 + 1) + 2 * (360 - 120 - 1));
    EXPECT_TRUE(testing::matches_expected_picture(frame, "overlays/area_of_interest.png"));
}

TEST(AreaOfInterestElement, AnUpdateWithoutSpacingsRemovesTheRectangle) {
    AreaOfInterestElement element(480.0, 640.0);
    element.update({{"width_spacing", 0.5}, {"height_spacing", 0.5}});
    element.update(Json::object());
    EXPECT_FALSE(element.aoi_start());
    cv::Mat frame = testing::plain_frame(640, 480, cv::Scalar(40, 40, 40));
    element.update_display(frame);
    EXPECT_EQ(testing::count_colour(frame, grey), 640 * 480);
}

TEST(AreaOfInterestElement, ARectangleBeyondTheFrameIsClipped) {
    AreaOfInterestElement element(480.0, 640.0);
    // The width is far too large for an int pixel coordinate, so this also exercises the bounding
    // of coordinates before drawing.
    element.update({{"width_spacing", 1e12}, {"height_spacing", 1.0}});
    cv::Mat frame = testing::plain_frame(640, 480, cv::Scalar(40, 40, 40));
    element.update_display(frame);
    EXPECT_EQ(pixel(frame, 300, 0), blue);  // the top edge at y 0 is inside, the sides are not
    EXPECT_EQ(pixel(frame, 0, 200), grey);
}

// One update has an unknown key and the other a text value; both must throw before the stored
// corners change.
TEST(AreaOfInterestElement, BadKeywordsLeaveTheRectangleAsItWas) {
    AreaOfInterestElement element(480.0, 640.0);
    element.update({{"width_spacing", 0.5}, {"height_spacing", 0.5}});
    EXPECT_THROW(element.update({{"width", 0.5}}), TypeError);
    EXPECT_THROW(element.update({{"width_spacing", "half"}, {"height_spacing", 0.5}}), TypeError);
    ASSERT_TRUE(element.aoi_start());
    EXPECT_EQ(*element.aoi_start(), cv::Point(160, 120));
}

}  // namespace
}  // namespace corvalo
