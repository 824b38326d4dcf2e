/*
 * Gives the overlays their shared font and table of named BGR colours, and turns real coordinates
 * into pixel positions that fit an int.
 */
#include "tools/display_element.hpp"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "core/errors.hpp"

namespace corvalo {

DisplayElement::DisplayElement() : _font(cv::FONT_HERSHEY_SIMPLEX) {
    _colour_dict.insert_or_assign("red", Colour(0, 0, 255));
    _colour_dict.insert_or_assign("blue", Colour(255, 0, 0));
    _colour_dict.insert_or_assign("green", Colour(0, 255, 0));
    _colour_dict.insert_or_assign("orange", Colour(0, 165, 255));
    _colour_dict.insert_or_assign("black", Colour(0, 0, 0));
    _colour_dict.insert_or_assign("white", Colour(255, 255, 255));
}

void DisplayElement::update(const Json&) { throw NotImplementedError(); }

void DisplayElement::update_display(cv::Mat&) { throw NotImplementedError(); }

int to_pixel(double value) {
    constexpr double limit = 1e6;
    // This test must come before the clamp, which passes NaN through, and converting NaN to int is
    // undefined. Infinities clamp to plus or minus a million.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

}  // namespace corvalo
