/*
 * Checks what the overlay classes have in common, by building one of each and running the same
 * expectations over the list: shared font and colours, and no drawing before the first update. The
 * base class is tested separately because its operations throw. The last test covers to_pixel, the
 * conversion from real coordinates to pixel positions.
 */
#include "tools/display_element.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/errors.hpp"
#include "support/pictures.hpp"
#include "tools/display_elements/area_of_interest_element.hpp"
#include "tools/display_elements/exercise_display_element.hpp"
#include "tools/display_elements/extremity_circles_element.hpp"
#include "tools/display_elements/face_elements.hpp"
#include "tools/display_elements/in_air_keyboard_element.hpp"

namespace corvalo {
namespace {

// The plain base element must stay at index 0, because FreshOverlaysDrawNothing skips that index.
// A new overlay added at the end is covered by the shared tests without further changes.
std::vector<std::unique_ptr<DisplayElement>> one_of_each() {
    std::vector<std::unique_ptr<DisplayElement>> elements;
    elements.push_back(std::make_unique<DisplayElement>());
    elements.push_back(std::make_unique<AreaOfInterestElement>(480.0, 640.0));
    elements.push_back(std::make_unique<InAirKeyboardElement>());
    elements.push_back(std::make_unique<ExerciseDisplayElement>());
    elements.push_back(std::make_unique<ExtremityCirclesElement>());
    elements.push_back(std::make_unique<FaceBoxElement>());
    elements.push_back(std::make_unique<HeadPosElement>());
    elements.push_back(std::make_unique<FaceLandMarkElement>());
    elements.push_back(std::make_unique<EyeGazeElement>());
    return elements;
}

TEST(DisplayElement, EveryOverlayHasTheFontAndTheSixColoursInBlueGreenRedOrder) {
    const std::vector<std::pair<std::string, Colour>> expected = {
        {"red", Colour(0, 0, 255)},      {"blue", Colour(255, 0, 0)}, {"green", Colour(0, 255, 0)},
        {"orange", Colour(0, 165, 255)}, {"black", Colour(0, 0, 0)},  {"white", Colour(255, 255, 255)}};
    for (const auto& element : one_of_each()) {
        EXPECT_EQ(element->font(), cv::FONT_HERSHEY_SIMPLEX);
        // Copying into a vector makes the comparison depend on iteration order as well as on names
        // and values.
        std::vector<std::pair<std::string, Colour>> colours(element->colour_dict().begin(),
                                                            element->colour_dict().end());
        EXPECT_EQ(colours, expected);
    }
}

TEST(DisplayElement, BaseOperationsAreNotImplementedAndLeaveTheFrameAlone) {
    DisplayElement base;
    cv::Mat frame = testing::plain_frame(8, 8, cv::Scalar(1, 2, 3));
    EXPECT_THROW(base.update(Json::object()), NotImplementedError);
    EXPECT_THROW(base.update_display(frame), NotImplementedError);
    // All 8 x 8 = 64 pixels keep their colour, so the throwing call drew nothing first.
    EXPECT_EQ(testing::count_colour(frame, cv::Vec3b(1, 2, 3)), 64);
}

TEST(DisplayElement, FreshOverlaysDrawNothing) {
    auto elements = one_of_each();
    // Starts at 1 because update_display of the base element at index 0 throws.
    for (std::size_t i = 1; i < elements.size(); ++i) {
        cv::Mat frame = testing::plain_frame(64, 48, cv::Scalar(9, 8, 7));
        elements[i]->update_display(frame);
        EXPECT_EQ(testing::count_colour(frame, cv::Vec3b(9, 8, 7)), 64 * 48) << "overlay " << i;
    }
}

// Truncation drops the fraction on both sides of zero, so -7.9 gives -7 where rounding down would
// give -8. Results are held within one million either way, and NaN becomes 0, so huge or undefined
// input still yields a usable int.
TEST(DisplayElement, PixelCoordinatesTruncateTowardZeroAndStayBounded) {
    EXPECT_EQ(to_pixel(98.9), 98);
    EXPECT_EQ(to_pixel(-0.4), 0);
    EXPECT_EQ(to_pixel(-7.9), -7);
    EXPECT_EQ(to_pixel(1e300), 1000000);
    EXPECT_EQ(to_pixel(-1e300), -1000000);
    EXPECT_EQ(to_pixel(std::nan("")), 0);
}

}  // namespace
}  // namespace corvalo
