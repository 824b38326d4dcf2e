#pragma once
// The extremity triggers: a filled circle on each trigger's spot, green while active and red
// otherwise, with the trigger's repetition count in it.

#include <cstdint>
#include <vector>

#include "tools/display_element.hpp"

namespace corvalo {

class ExtremityCirclesElement : public DisplayElement {
public:
    struct Circle {
        cv::Point centre;
        bool activated;
        std::int64_t repeats;
    };

    ExtremityCirclesElement() = default;

    // Required keyword `extremity_circles_dict`: object, trigger name -> [[x, y], activated,
    // repeats] (integers, boolean, integer); replaces the circles.
    void update(const Json& update_args) override;
    // Each circle in map order, radius 30, with its count in black near the centre; nothing for
    // an empty map.
    void update_display(cv::Mat& image) override;

private:
    std::vector<Circle> _extremity_circles_dict;
};

}  // namespace corvalo
