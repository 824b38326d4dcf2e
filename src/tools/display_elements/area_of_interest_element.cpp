/*
 * Turns two optional fractions of the frame into a centred rectangle and outlines it on the
 * picture. An update computes both corners once from the frame size fixed at construction, and
 * drawing then only reads them, so the picture passed in is expected to have that size.
 */
#include "tools/display_elements/area_of_interest_element.hpp"

#include <opencv2/imgproc.hpp>

#include "tools/keyword_arguments.hpp"

namespace corvalo {

namespace {

const KeywordReader& keywords() {
    static const KeywordReader reader(
        "AreaOfInterestElement.update",
        {{"width_spacing", shape::absent_or(shape::number()), Json(nullptr)},
         {"height_spacing", shape::absent_or(shape::number()), Json(nullptr)}});
    return reader;
}

}  // namespace

AreaOfInterestElement::AreaOfInterestElement(double height, double width) : _height(height), _width(width) {}

void AreaOfInterestElement::update(const Json& update_args) {
    const Json args = keywords().read(update_args);
    const Json& width_spacing = args.at("width_spacing");
    const Json& height_spacing = args.at("height_spacing");
    if (width_spacing.is_null() && height_spacing.is_null()) {
        _aoi_start.reset();
        _aoi_end.reset();
        return;
    }
    const double width_fraction = width_spacing.is_null() ? 1.0 : width_spacing.get<double>();
    const double height_fraction = height_spacing.is_null() ? 1.0 : height_spacing.get<double>();
    // Half of the uncovered part goes on each side. With a width of 640 and a width fraction of
    // 0.5, the margin is 160 and the rectangle runs from x 160 to 480.
    const double height_from_origin = _height * (1 - height_fraction) * 0.5;
    const double width_from_origin = _width * (1 - width_fraction) * 0.5;
    _aoi_start = cv::Point(to_pixel(width_from_origin), to_pixel(height_from_origin));
    _aoi_end = cv::Point(to_pixel(_width - width_from_origin), to_pixel(_height - height_from_origin));
}

void AreaOfInterestElement::update_display(cv::Mat& image) {
    // Both corners are set and cleared together, so testing one covers the other.
    if (!_aoi_start) return;
    cv::rectangle(image, *_aoi_start, *_aoi_end, colour("blue"), 1, cv::LINE_8);
}

}  // namespace corvalo
