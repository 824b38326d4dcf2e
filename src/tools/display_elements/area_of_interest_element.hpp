#pragma once
// The area of interest: the centred rectangle of the camera picture that is mapped onto the screen.

#include <optional>

#include "tools/display_element.hpp"

namespace corvalo {

class AreaOfInterestElement : public DisplayElement {
public:
    // The frame size (real numbers); no rectangle until the first update with spacings.
    AreaOfInterestElement(double height, double width);

    // Keywords `width_spacing` and `height_spacing`: numbers or null, both null by default. Both
    // null removes the rectangle; otherwise the rectangle covers those fractions of the frame,
    // centred (a missing one counts as 1, the whole frame).
    void update(const Json& update_args) override;
    // The rectangle's outline in blue, one pixel thick, while there is one.
    void update_display(cv::Mat& image) override;

    const std::optional<cv::Point>& aoi_start() const { return _aoi_start; }
    const std::optional<cv::Point>& aoi_end() const { return _aoi_end; }

private:
    double _height;
    double _width;
    std::optional<cv::Point> _aoi_start;
    std::optional<cv::Point> _aoi_end;
};

}  // namespace corvalo
