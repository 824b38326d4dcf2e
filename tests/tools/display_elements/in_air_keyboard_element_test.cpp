/*
 * Checks how the in-air keyboard is laid over a camera frame: key colours by hover and click,
 * label placement, the "listening..." badge and the refusal of incomplete arguments. Each update
 * passes the whole state at once, namely the buttons, the hovered and clicked names and the
 * ask_vona flag, and drawing then mixes the keyboard with the frame at 70 to 30 percent. Expected
 * colours therefore go through blended, which works out that mix for the frame colour shared by
 * the tests.
 */
#include "tools/display_elements/in_air_keyboard_element.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/errors.hpp"
#include "support/pictures.hpp"

namespace corvalo {
namespace {

using testing::pixel;

const cv::Scalar frame_colour(20, 40, 60);

// 0.7 x overlay + 0.3 x frame, as the blend rounds it.
cv::Vec3b blended(const cv::Scalar& overlay) {
    // Black over this frame comes out as (6, 12, 18), and the default key colour (50, 100, 150) as
    // (41, 82, 123).
    cv::Vec3b result;
    for (int c = 0; c < 3; ++c) result[c] = cv::saturate_cast<uchar>(0.7 * overlay[c] + 0.3 * frame_colour[c]);
    return result;
}

Json key(const std::string& text, int x, int y, int width, int height, const Json& bg_colour = {50, 100, 150}) {
    return {{"text", text}, {"x", x}, {"y", y}, {"width", width}, {"height", height}, {"bg_colour", bg_colour}};
}

// Keys "a" (plain), "b" (hovered), "c" (hovered and clicked) and "d" (clicked only) in a row.
Json four_keys(bool ask_vona) {
    return {{"buttons",
             {{"a", key("a", 10, 10, 60, 50)},
              {"b", key("b", 80, 10, 60, 50)},
              {"c", key("c", 150, 10, 60, 50)},
              {"d", key("d", 220, 10, 60, 50)}}},
            {"hovered_keys", {"b", "c"}},
            {"clicked_keys", {"c", "d"}},
            {"ask_vona", ask_vona}};
}

cv::Mat drawn(InAirKeyboardElement& element) {
    cv::Mat frame = testing::plain_frame(640, 480, frame_colour);
    element.update_display(frame);
    return frame;
}

// How many pixels of the rectangle have this colour.
int count_in(const cv::Mat& frame, const cv::Rect& area, const cv::Vec3b& colour) {
    return testing::count_colour(frame(area), colour);
}

TEST(InAirKeyboardElement, KeyColoursFollowHoverAndClickAfterTheBlend) {
    InAirKeyboardElement element;
    element.update(four_keys(false));
    const cv::Mat frame = drawn(element);
    const cv::Scalar own(50, 100, 150), white(255, 255, 255), black(0, 0, 0), green(0, 255, 0);
    struct Expected {
        int x;
        cv::Scalar fill, label;
    };
    // A click changes the look only of a key that is also hovered: "c" turns green, while "d"
    // keeps its own colour. Hover alone gives a white key, and its label turns black to stay
    // readable. Labels are blended like the fills, so they are looked for in the mixed colour too.
    for (const Expected& e : {Expected{10, own, white}, Expected{80, white, black}, Expected{150, green, white},
                              Expected{220, own, white}}) {
        // A corner of the key that its label never reaches, and the label pixels under the text.
        EXPECT_EQ(pixel(frame, e.x + 55, 14), blended(e.fill)) << "key at " << e.x;
        EXPECT_GT(count_in(frame, cv::Rect(e.x + 5, 20, 25, 13), blended(e.label)), 8) << "key at " << e.x;
    }
    // Outside every key the frame keeps its value.
    EXPECT_EQ(pixel(frame, 300, 300), cv::Vec3b(20, 40, 60));
    // Key "a" ends at x = 70 and "b" begins at x = 80, so this pixel lies in the gap between them.
    EXPECT_EQ(pixel(frame, 75, 30), cv::Vec3b(20, 40, 60));
    EXPECT_TRUE(testing::matches_expected_picture(frame, "overlays/in_air_keyboard.png"));
}

TEST(InAirKeyboardElement, AWhiteKeyOverBlackIsSeventyPercentGrey) {
    InAirKeyboardElement element;
    element.update({{"buttons", {{"k", key("k", 0, 0, 100, 100, {255, 255, 255})}}},
                    {"hovered_keys", Json::array()},
                    {"clicked_keys", Json::array()},
                    {"ask_vona", false}});
    cv::Mat frame = testing::plain_frame(200, 200);
    element.update_display(frame);
    const cv::Vec3b grey = pixel(frame, 90, 5);
    // 0.7 * 255 is 178.5, exactly between two byte values, so the tolerance of 0.5 admits both 178
    // and 179.
    EXPECT_NEAR(grey[0], 0.7 * 255, 0.5);
    EXPECT_EQ(grey, cv::Vec3b(grey[0], grey[0], grey[0]));
    EXPECT_EQ(pixel(frame, 150, 150), cv::Vec3b(0, 0, 0));
}

TEST(InAirKeyboardElement, TheListeningBadgeSitsAtItsFixedPlace) {
    InAirKeyboardElement element;
    element.update({{"buttons", Json::object()},
                    {"hovered_keys", Json::array()},
                    {"clicked_keys", Json::array()},
                    {"ask_vona", true}});
    const cv::Mat frame = drawn(element);
    const cv::Vec3b badge = blended(cv::Scalar(0, 0, 0));
    // The badge includes both of its corners, (265, 375) and (390, 420). These points lie on or
    // just inside its edges, and the next group lies one pixel beyond each of the four sides, so a
    // shift or a change of size by a single pixel is noticed.
    for (const cv::Point p : {cv::Point(265, 375), cv::Point(390, 420), cv::Point(389, 380), cv::Point(266, 418)}) {
        EXPECT_EQ(pixel(frame, p.x, p.y), badge) << p;
    }
    for (const cv::Point p : {cv::Point(264, 380), cv::Point(391, 380), cv::Point(300, 374), cv::Point(300, 421)}) {
        EXPECT_EQ(pixel(frame, p.x, p.y), cv::Vec3b(20, 40, 60)) << p;
    }
    // "listening..." in white from (270, 407): its first letter starts at the origin's column.
    const cv::Vec3b label = blended(cv::Scalar(255, 255, 255));
    EXPECT_GT(count_in(frame, cv::Rect(270, 390, 110, 18), label), 100);
    EXPECT_EQ(count_in(frame, cv::Rect(265, 375, 5, 45), label), 0);
    EXPECT_EQ(count_in(frame, cv::Rect(265, 414, 125, 6), label), 0);  // below the descender of "g"

    element.update({{"buttons", Json::object()},
                    {"hovered_keys", Json::array()},
                    {"clicked_keys", Json::array()},
                    {"ask_vona", false}});
    EXPECT_EQ(testing::count_colour(drawn(element), cv::Vec3b(20, 40, 60)), 640 * 480);
}

TEST(InAirKeyboardElement, ALabelStays32PixelsBelowTheTopOfAShortKey) {
    InAirKeyboardElement element;
    element.update({{"buttons", {{"k", key("W", 100, 100, 60, 20)}}},
                    {"hovered_keys", Json::array()},
                    {"clicked_keys", Json::array()},
                    {"ask_vona", false}});
    const cv::Mat frame = drawn(element);
    const cv::Vec3b label = blended(cv::Scalar(255, 255, 255));
    // The key covers rows 100 to 119, but the baseline is at 100 + 32 = 132 whatever the key's
    // height, so the label's lower part hangs out below.
    EXPECT_GT(count_in(frame, cv::Rect(100, 121, 60, 12), label), 10);  // below the key
    EXPECT_EQ(count_in(frame, cv::Rect(100, 134, 60, 10), label), 0);   // the stroke ends at the baseline
}

TEST(InAirKeyboardElement, LaterKeysLieOverEarlierOnes) {
    InAirKeyboardElement element;
    element.update({{"buttons", {{"first", key("", 0, 0, 100, 100, {0, 0, 200})}, {"second", key("", 50, 50, 100, 100, {200, 0, 0})}}},
                    {"hovered_keys", Json::array()},
                    {"clicked_keys", Json::array()},
                    {"ask_vona", false}});
    const cv::Mat frame = drawn(element);
    // In the overlap only the later key shows, mixed once with the frame: 0.7 * 200 + 0.3 * 20 =
    // 146 for blue. Blending key by key would let the first one shine through. The empty texts
    // keep labels off the sampled pixels.
    EXPECT_EQ(pixel(frame, 75, 75), blended(cv::Scalar(200, 0, 0)));
    EXPECT_EQ(pixel(frame, 25, 25), blended(cv::Scalar(0, 0, 200)));
}

TEST(InAirKeyboardElement, EveryKeywordIsRequiredAndChecked) {
    InAirKeyboardElement element;
    element.update(four_keys(true));
    // The accepted state has the badge on, while the rejected key data below carries ask_vona
    // false. An update that stored anything before its checks were done could so be seen in the
    // final comparison.
    const cv::Mat before = drawn(element);
    for (const char* missing : {"buttons", "hovered_keys", "clicked_keys", "ask_vona"}) {
        Json args = four_keys(false);
        args.erase(missing);
        EXPECT_THROW(element.update(args), TypeError) << missing;
    }
    Json bad_key = four_keys(false);
    bad_key["buttons"]["a"].erase("x");
    EXPECT_THROW(element.update(bad_key), TypeError);
    Json bad_flag = four_keys(false);
    // The flag must be a real boolean; the number 1 is not converted.
    bad_flag["ask_vona"] = 1;
    EXPECT_THROW(element.update(bad_flag), TypeError);
    EXPECT_EQ(cv::norm(drawn(element), before, cv::NORM_INF), 0);
}

}  // namespace
}  // namespace corvalo
