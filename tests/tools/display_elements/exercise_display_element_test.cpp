/*
 * Checks the overlay that lists exercises with their repeat counts as lines of text. The tests
 * draw the same text with cv::putText on an equal frame and demand identical pixels, so position,
 * scale, colour and thickness are all fixed by the comparison. Updates replace the whole list, and
 * a rejected one leaves it untouched.
 */
#include "tools/display_elements/exercise_display_element.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/errors.hpp"
#include "support/pictures.hpp"

namespace corvalo {
namespace {

const cv::Scalar frame_colour(30, 30, 30);

// Draws on a fresh frame each time, so two results differ only through the state of the element.
cv::Mat drawn(ExerciseDisplayElement& element) {
    cv::Mat frame = testing::plain_frame(640, 480, frame_colour);
    element.update_display(frame);
    return frame;
}

TEST(ExerciseDisplayElement, OneBlueLinePerExerciseFromTheTopLeft) {
    ExerciseDisplayElement element;
    // The key is spelled "exericses_repeats_dict" in the interface itself;
    // BadKeywordsLeaveTheListAsItWas expects the other spelling to be refused.
    element.update({{"exericses_repeats_dict", {{"squating", 0}, {"walking", 2}}}});
    const cv::Mat frame = drawn(element);
    // The text of each line, at its own baseline, at scale 0.8 and thickness 2 in blue.
    cv::Mat expected = testing::plain_frame(640, 480, frame_colour);
    cv::putText(expected, "squating: 0", cv::Point(10, 25), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(255, 0, 0), 2);
    // Baselines are 30 rows apart: 25 for the first line, 55 for the second.
    cv::putText(expected, "walking: 2", cv::Point(10, 55), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(255, 0, 0), 2);
    EXPECT_EQ(cv::norm(frame, expected, cv::NORM_INF), 0);
    // The lines start at column 10 and the first one stands on row 25.
    cv::Mat mask;
    // An exact colour match finds the text because putText draws without smoothing by default.
    cv::inRange(frame, cv::Scalar(255, 0, 0), cv::Scalar(255, 0, 0), mask);
    const cv::Rect text = cv::boundingRect(mask);
    EXPECT_NEAR(text.x, 10, 2);
    EXPECT_LE(text.y, 10);
    EXPECT_NEAR(text.y + text.height, 55 + 7, 3);  // the "g" of "walking" reaches below its baseline
    EXPECT_TRUE(testing::matches_expected_picture(frame, "overlays/exercise_display.png"));
}

TEST(ExerciseDisplayElement, CountsAreWrittenAsPlainDecimals) {
    ExerciseDisplayElement element;
    element.update({{"exericses_repeats_dict", {{"squat", 12}}}});
    cv::Mat expected = testing::plain_frame(640, 480, frame_colour);
    cv::putText(expected, "squat: 12", cv::Point(10, 25), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(255, 0, 0), 2);
    EXPECT_EQ(cv::norm(drawn(element), expected, cv::NORM_INF), 0);
}

TEST(ExerciseDisplayElement, AnEmptyMapDrawsNothing) {
    ExerciseDisplayElement element;
    // A non-empty list goes in first, so the blank frame shows that the empty map cleared it.
    element.update({{"exericses_repeats_dict", {{"squat", 1}}}});
    element.update({{"exericses_repeats_dict", Json::object()}});
    EXPECT_EQ(testing::count_colour(drawn(element), cv::Vec3b(30, 30, 30)), 640 * 480);
}

TEST(ExerciseDisplayElement, BadKeywordsLeaveTheListAsItWas) {
    ExerciseDisplayElement element;
    element.update({{"exericses_repeats_dict", {{"squat", 1}}}});
    const cv::Mat before = drawn(element);
    // In order: no key, the other spelling, a count given as text, a count given as a real, and an
    // array in place of the map. Even 2.0 is refused, so counts must be JSON integers.
    for (const Json& args : {Json::object(), Json{{"exercises_repeats_dict", {{"squat", 2}}}},
                             Json{{"exericses_repeats_dict", {{"squat", "2"}}}},
                             Json{{"exericses_repeats_dict", {{"squat", 2.0}}}},
                             Json{{"exericses_repeats_dict", Json::array()}}}) {
        EXPECT_THROW(element.update(args), TypeError) << args.dump();
    }
    EXPECT_EQ(cv::norm(drawn(element), before, cv::NORM_INF), 0);
}

}  // namespace
}  // namespace corvalo
