/*
 * Checks the overlays drawn for a face: its box, the head axes with the angle text, the landmark
 * dots and the gaze arrows. As a rule a test hands keyword arguments as Json to an element's
 * update and then draws it on a plain grey frame. The state is set by update and only read back
 * through the drawing, so update has to come first. Results are judged by single pixels, by the
 * extent of a colour, or against a picture drawn here with plain OpenCV calls.
 */
#include "tools/display_elements/face_elements.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/errors.hpp"
#include "support/pictures.hpp"

namespace corvalo {
namespace {

using testing::pixel;

const cv::Scalar frame_colour(90, 90, 90);
// OpenCV keeps the channels as blue, green, red, so red is (0, 0, 255). The grey of the frame
// equals none of the four colours, so a match has to come from the element.
const cv::Vec3b background(90, 90, 90), red(0, 0, 255), green(0, 255, 0), blue(255, 0, 0), cyan(255, 255, 0);
const Json box_tl = {100, 100};
const Json box_br = {200, 200};

// Starts from a fresh frame on each call, so the picture shows what the element holds after its
// last accepted update and nothing of an earlier drawing.
cv::Mat drawn(DisplayElement& element) {
    cv::Mat frame = testing::plain_frame(320, 240, frame_colour);
    element.update_display(frame);
    return frame;
}

bool untouched(const cv::Mat& frame) { return testing::count_colour(frame, background) == frame.cols * frame.rows; }

cv::Rect bounds_of(const cv::Mat& frame, const cv::Vec3b& colour) {
    cv::Mat mask;
    cv::inRange(frame, cv::Scalar(colour), cv::Scalar(colour), mask);
    return cv::boundingRect(mask);
}

TEST(FaceBoxElement, DrawsTheTruncatedBoxInGreen) {
    FaceBoxElement element;
    // Rounding would turn 10.7 into 11 and 90.9 into 91, so these values tell truncation from
    // rounding.
    element.update({{"tl", {10.7, 20.2}}, {"br", {90.9, 80.5}}});
    const cv::Mat frame = drawn(element);
    // 2 pixels thick around the rectangle (10, 20) to (90, 80).
    EXPECT_EQ(bounds_of(frame, green), cv::Rect(cv::Point(9, 19), cv::Point(92, 82)));
    EXPECT_EQ(pixel(frame, 10, 50), green);
    EXPECT_EQ(pixel(frame, 50, 80), green);
    EXPECT_EQ(pixel(frame, 50, 50), background);
    element.update(Json::object());
    EXPECT_TRUE(untouched(drawn(element)));
}

TEST(HeadPosElement, StraightAnglesGiveARightRedAxisAnUpGreenAxisAndABlueDot) {
    HeadPosElement element;
    element.update({{"headInfo", {0, 0, 0}}, {"headTl", box_tl}, {"headBr", box_br}});
    cv::Mat frame = drawn(element);
    // The crop leaves out the angle text at the top left and moves the box centre from (150, 150)
    // to (50, 50).
    const cv::Mat axes = frame(cv::Rect(100, 100, 120, 120)).clone();
    cv::Mat expected(axes.size(), axes.type(), frame_colour);
    cv::line(expected, cv::Point(50, 50), cv::Point(90, 50), cv::Scalar(0, 0, 255), 2);
    cv::line(expected, cv::Point(50, 50), cv::Point(50, 10), cv::Scalar(0, 255, 0), 2);
    // At zero angles the third axis has no length, but a line between equal points still paints a
    // dot. It comes last, so blue covers the point where the axes meet.
    cv::line(expected, cv::Point(50, 50), cv::Point(50, 50), cv::Scalar(255, 0, 0), 2);
    EXPECT_EQ(cv::norm(axes, expected, cv::NORM_INF), 0);
    EXPECT_EQ(pixel(frame, 189, 150), red);
    EXPECT_EQ(pixel(frame, 150, 111), green);
    EXPECT_EQ(pixel(frame, 150, 150), blue);
}

TEST(HeadPosElement, TurnedAnglesFollowTheAxisFormulas) {
    HeadPosElement element;
    element.update({{"headInfo", {30, -20, 10.5}}, {"headTl", box_tl}, {"headBr", box_br}});
    const cv::Mat frame = drawn(element);
    // With W = 100: L = 40 from (150, 150).
    const double y = 30 * CV_PI / 180, p = -20 * CV_PI / 180, r = 10.5 * CV_PI / 180;
    // The order in headInfo is yaw, pitch, roll. Each offset is cut toward zero before it is added
    // to 150: 40 * 0.820 = 32.8 gives the red x = 182, and 40 * -0.0103 = -0.41 gives the green x
    // = 150. The ends come to red (182, 156), green (150, 114) and blue (168, 137).
    const cv::Point red_end(150 + int(40 * (cos(r) * cos(y) + sin(y) * sin(p) * sin(r))), 150 + int(40 * cos(p) * sin(r)));
    const cv::Point green_end(150 + int(40 * (cos(r) * sin(y) * sin(p) + cos(y) * sin(r))), 150 - int(40 * cos(p) * cos(r)));
    const cv::Point blue_end(150 + int(40 * sin(y) * cos(p)), 150 + int(40 * sin(p)));
    EXPECT_EQ(pixel(frame, red_end.x, red_end.y), red);
    EXPECT_EQ(pixel(frame, green_end.x, green_end.y), green);
    EXPECT_EQ(pixel(frame, blue_end.x, blue_end.y), blue);
}

TEST(HeadPosElement, TheAngleTextStartsAtTheTopLeftLineByLine) {
    HeadPosElement element;
    element.update({{"headInfo", {0, 12.5, -3}}, {"headTl", {200, 150}}, {"headBr", {210, 160}}});
    const cv::Mat frame = drawn(element);
    cv::Mat expected = testing::plain_frame(320, 240, frame_colour);
    int baseline = 0;
    double top = 0;
    for (const std::string line : {"yaw: 0 ", " pitch: 12.5 ", " roll: -3 "}) {
        const cv::Size size = cv::getTextSize(line, cv::FONT_HERSHEY_SIMPLEX, 0.5, 1, &baseline);
        // putText takes the baseline, so the text height is added to the top of the line. The top
        // itself stays fractional and is cut only here.
        const cv::Point origin(0, int(top + size.height));
        // The thick black pass must come first: the thin white one goes over it and leaves black
        // just as a rim.
        cv::putText(expected, line, origin, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(0, 0, 0), 3, cv::LINE_AA);
        cv::putText(expected, line, origin, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(255, 255, 255), 1, cv::LINE_AA);
        top += size.height * 1.5;
    }
    const cv::Rect text_area(0, 0, 160, 60);
    EXPECT_EQ(cv::norm(frame(text_area), expected(text_area), cv::NORM_INF), 0);
}

TEST(HeadPosElement, DrawTextSplitsLinesAndHonoursItsSettings) {
    cv::Mat frame = testing::plain_frame(200, 100, frame_colour);
    TextSettings settings;
    settings.color = cv::Scalar(0, 0, 255);
    settings.outline_color.reset();
    settings.line_spacing = 3;
    HeadPosElement::draw_text(frame, "a\r\nb\nc\r\n", cv::Point2d(20.9, 5.5), settings);
    cv::Mat expected = testing::plain_frame(200, 100, frame_colour);
    int baseline = 0;
    const int height = cv::getTextSize("a", cv::FONT_HERSHEY_SIMPLEX, 0.5, 1, &baseline).height;
    double top = 5.5;
    for (const std::string line : {"a", "b", "c"}) {
        const int line_height = cv::getTextSize(line, cv::FONT_HERSHEY_SIMPLEX, 0.5, 1, &baseline).height;
        cv::putText(expected, line, cv::Point(20, int(top + line_height)), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                    cv::Scalar(0, 0, 255), 1, cv::LINE_AA);
        top += line_height * 3;
    }
    EXPECT_GT(height, 5);
    EXPECT_EQ(cv::norm(frame, expected, cv::NORM_INF), 0);
    EXPECT_EQ(testing::count_colour(frame, cv::Vec3b(0, 0, 0)), 0);  // no outline
}

TEST(FaceLandMarkElement, DotsSitOnTheFaceBoxFractions) {
    FaceLandMarkElement element;
    element.update({{"landmarks", {{0.5, 0.5}, {0, 0}}}, {"headTl", box_tl}, {"headBr", box_br}});
    const cv::Mat frame = drawn(element);
    EXPECT_EQ(pixel(frame, 150, 150), cyan);
    EXPECT_EQ(pixel(frame, 100, 100), cyan);
    // The crop starts at (140, 140), so this means pixels 146 to 154 both ways, four on each side
    // of the centre 150. It also keeps out the dot at (100, 100).
    EXPECT_EQ(bounds_of(frame(cv::Rect(140, 140, 20, 20)), cyan), cv::Rect(6, 6, 9, 9));  // radius 2, stroke 4
    element.update({{"headTl", box_tl}, {"headBr", box_br}});  // the landmarks take their empty default
    EXPECT_TRUE(untouched(drawn(element)));
}

TEST(EyeGazeElement, ArrowsStepAlongTheGazeWithYUp) {
    EyeGazeElement element;
    const Json eyes = {{0.2, 0.4}, {0.4, 0.4}, {0.6, 0.4}, {0.8, 0.4}};
    // The tip moves by 0.5 * 40 = 20 pixels. A positive second value points up, so y falls from
    // 140 to 120.
    element.update({{"headTl", box_tl}, {"headBr", box_br}, {"landmarks", eyes}, {"gaze", {0.5, 0.5}}});
    const cv::Mat frame = drawn(element);
    cv::Mat expected = testing::plain_frame(320, 240, frame_colour);
    // Starts at the eye midpoints (130, 140) and (170, 140); dx = 20, dy = -20.
    cv::arrowedLine(expected, cv::Point(130, 140), cv::Point(150, 120), cv::Scalar(0, 255, 0), 3);
    cv::arrowedLine(expected, cv::Point(170, 140), cv::Point(190, 120), cv::Scalar(0, 255, 0), 3);
    EXPECT_EQ(cv::norm(frame, expected, cv::NORM_INF), 0);
    EXPECT_EQ(pixel(frame, 150, 120), green);

    // Rounding down instead of toward zero would give -1 and move the tips to x = 129 and x = 169.
    element.update({{"headTl", box_tl}, {"headBr", box_br}, {"landmarks", eyes}, {"gaze", {-0.01, 0}}});
    // -0.4 truncates to 0: both arrows have no length.
    cv::Mat dots = testing::plain_frame(320, 240, frame_colour);
    cv::arrowedLine(dots, cv::Point(130, 140), cv::Point(130, 140), cv::Scalar(0, 255, 0), 3);
    cv::arrowedLine(dots, cv::Point(170, 140), cv::Point(170, 140), cv::Scalar(0, 255, 0), 3);
    EXPECT_EQ(cv::norm(drawn(element), dots, cv::NORM_INF), 0);
}

TEST(EyeGazeElement, DrawsNothingWithoutGazeOrFourLandmarks) {
    EyeGazeElement element;
    element.update({{"headTl", box_tl}, {"headBr", box_br}, {"landmarks", {{0.2, 0.4}}}, {"gaze", {0.5, 0.5}}});
    EXPECT_TRUE(untouched(drawn(element)));
    element.update({{"headTl", box_tl}, {"headBr", box_br}, {"landmarks", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}}});
    EXPECT_TRUE(untouched(drawn(element)));
}

TEST(FaceElements, AllFourDrawnTogether) {
    FaceBoxElement box;
    HeadPosElement head;
    FaceLandMarkElement landmarks;
    EyeGazeElement gaze;
    box.update({{"tl", {110, 60}}, {"br", {210, 180}}});
    head.update({{"headInfo", {15, 10, -5}}, {"headTl", {110, 60}}, {"headBr", {210, 180}}});
    landmarks.update({{"landmarks", {{0.3, 0.4}, {0.7, 0.4}, {0.5, 0.6}, {0.5, 0.8}}}, {"headTl", {110, 60}}, {"headBr", {210, 180}}});
    gaze.update({{"headTl", {110, 60}}, {"headBr", {210, 180}}, {"landmarks", {{0.25, 0.4}, {0.35, 0.4}, {0.65, 0.4}, {0.75, 0.4}}},
                 {"gaze", {-0.3, 0.2}}});
    cv::Mat frame = testing::plain_frame(320, 240, frame_colour);
    // The list type is spelled out because pointers to four different classes give no common type
    // to deduce. The order counts, since later elements paint over earlier ones.
    for (DisplayElement* element : std::initializer_list<DisplayElement*>{&box, &head, &landmarks, &gaze}) {
        element->update_display(frame);
    }
    EXPECT_EQ(pixel(frame, 110, 120), green);  // the box's left edge
    EXPECT_EQ(pixel(frame, 160, 156), cyan);   // the landmark (0.5, 0.8)
    EXPECT_TRUE(testing::matches_expected_picture(frame, "overlays/face.png"));
}

TEST(FaceElements, UnknownOrMistypedKeywordsLeaveTheStateAsItWas) {
    FaceBoxElement box;
    box.update({{"tl", {10, 10}}, {"br", {50, 50}}});
    const cv::Mat before = drawn(box);
    EXPECT_THROW(box.update({{"tl", {10, 10}}, {"bottom_right", {50, 50}}}), TypeError);
    EXPECT_THROW(box.update({{"tl", {10, 10, 3}}, {"br", {50, 50}}}), TypeError);
    EXPECT_EQ(cv::norm(drawn(box), before, cv::NORM_INF), 0);
    HeadPosElement head;
    EXPECT_THROW(head.update({{"headInfo", {1, 2}}}), TypeError);
    FaceLandMarkElement landmarks;
    EXPECT_THROW(landmarks.update({{"landmarks", {{0.5}}}}), TypeError);
    EyeGazeElement gaze;
    EXPECT_THROW(gaze.update({{"gaze", "left"}}), TypeError);
}

}  // namespace
}  // namespace corvalo
