/*
 * Draws a coloured disc with a repetition count for each trigger. An update reduces the keyword
 * object to a plain list of circles, dropping the trigger names, and drawing walks that list
 * without touching JSON again.
 */
#include "tools/display_elements/extremity_circles_element.hpp"

#include <string>

#include <opencv2/imgproc.hpp>

#include "tools/keyword_arguments.hpp"

namespace corvalo {

namespace {

const KeywordReader& keywords() {
    static const KeywordReader reader(
        "ExtremityCirclesElement.update",
        {{"extremity_circles_dict",
          shape::map_of(shape::tuple_of({shape::tuple_of({shape::integer(), shape::integer()}), shape::boolean(),
                                         shape::integer()})),
          std::nullopt}});
    return reader;
}

constexpr int circle_radius = 30;
// Used only to measure the label, while label_scale is what it is written with. Changing either
// one shifts the label within its disc.
constexpr double measured_scale = 0.8;
constexpr double label_scale = 0.6;
constexpr int label_thickness = 2;

}  // namespace

void ExtremityCirclesElement::update(const Json& update_args) {
    const Json args = keywords().read(update_args);
    std::vector<Circle> circles;
    for (const auto& [name, entry] : args.at("extremity_circles_dict").items()) {
        const Json& centre = entry[0];
        // The coordinates go through double so that to_pixel can hold very large integers within
        // its range instead of letting them overflow an int.
        circles.push_back({cv::Point(to_pixel(centre[0].get<double>()), to_pixel(centre[1].get<double>())),
                           entry[1].get<bool>(), entry[2].get<std::int64_t>()});
    }
    _extremity_circles_dict = std::move(circles);
}

void ExtremityCirclesElement::update_display(cv::Mat& image) {
    for (const auto& circle : _extremity_circles_dict) {
        const Colour& fill = circle.activated ? colour("green") : colour("red");
        cv::circle(image, circle.centre, circle_radius, fill, cv::FILLED);
        const std::string label = std::to_string(circle.repeats);
        int baseline = 0;
        // putText takes the bottom left of the text, hence half the width is subtracted and half
        // the height added below. A measured size of 40 by 16 around centre (100, 100) gives the
        // origin (80, 108).
        const cv::Size size = cv::getTextSize(label, _font, measured_scale, label_thickness, &baseline);
        // Measured at the larger scale, written at the smaller one: the label sits a little left of centre.
        const cv::Point origin(circle.centre.x - size.width / 2, circle.centre.y + size.height / 2);
        cv::putText(image, label, origin, _font, label_scale, colour("black"), label_thickness, cv::LINE_8);
    }
}

}  // namespace corvalo
