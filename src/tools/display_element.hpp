#pragma once
// DisplayElement: the base of the overlays that the view draws over each camera frame.

#include <string>

#include <opencv2/core.hpp>

#include "core/ordered_map.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo {

using Colour = cv::Scalar;  // (blue, green, red)

class DisplayElement {
public:
    DisplayElement();
    virtual ~DisplayElement() = default;

    // Takes the overlay's new state as keyword values (a JSON object). An unknown, missing or
    // wrongly typed keyword throws TypeError and leaves the state as it was. The base's own
    // version throws NotImplementedError.
    virtual void update(const Json& update_args);
    // Draws the current state onto `image` (8-bit BGR) in place. The base's own version throws
    // NotImplementedError and leaves the image untouched.
    virtual void update_display(cv::Mat& image);

    int font() const { return _font; }
    const OrderedMap<std::string, Colour>& colour_dict() const { return _colour_dict; }
    // A colour of the table by name; MissingKeyError for another name.
    const Colour& colour(const std::string& name) const { return _colour_dict.at(name); }

protected:
    int _font;
    OrderedMap<std::string, Colour> _colour_dict;
};

// The pixel coordinate of a real value: truncated toward zero, held within a million pixels of the
// origin so that far-off values stay drawable (and clipped) instead of overflowing; NaN gives 0.
int to_pixel(double value);

}  // namespace corvalo
