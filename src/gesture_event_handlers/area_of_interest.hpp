#pragma once
// AreaOfInterest: the rectangle centred in the camera picture, with the active monitor's aspect
// ratio, that stands for the monitor's work area; maps camera points onto the work area.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.hpp"
#include "core/trigger_function.hpp"
#include "gesture_event_handlers/monitor_tracker.hpp"

namespace corvalo {

class View;
class GestureEventHandlers;

// A spacing level outside the configured levels.
class InvalidSpacingLevel : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

class AreaOfInterest {
public:
    // Reads the frame size of `view` and `handlers/aoi/spacing_levels` (an array of numbers
    // greater than 0; ValueError naming the path otherwise), then applies `current_spacing`, which
    // shows the overlay "area_of_interest_element". Throws InvalidSpacingLevel for an invalid
    // level, ValueError for a frame without width or height. The view must outlive the object.
    AreaOfInterest(View& view, std::shared_ptr<MonitorTracker> monitor_tracker, std::int64_t current_spacing = 0);

    // With a level: its height spacing and the width spacing that gives the area the active
    // monitor's aspect ratio, and the overlay shows the new rectangle. Without: the overlay is
    // hidden and the spacings stay. A level outside 0 .. levels - 1 throws InvalidSpacingLevel
    // "Attempt to set AOI to an invalid spacing level: <level>. Available levels are 0 - <highest>"
    // and changes nothing.
    void update_spacing_level(std::optional<std::int64_t> level = std::nullopt);

    // The desktop point of the camera point (fractions of the picture): inside the area it maps
    // proportionally onto the active work area, outside it onto the work area's nearest border
    // (right and bottom edges exclusive, so a fraction of 1 gives left + width or top + height).
    std::pair<double, double> convert_xy(double x_cam_percent, double y_cam_percent) const;

private:
    double _cam_height;
    double _cam_width;
    double _cam_ratio;
    std::shared_ptr<MonitorTracker> _monitor_tracker;
    View& _view;
    std::vector<double> _spacing_levels;
    double _current_height_spacing = 0;
    double _current_width_spacing = 0;
};

// Makes the registry's one AreaOfInterest, with the view and the shared monitor tracker, on the
// first call; later calls return it.
std::shared_ptr<AreaOfInterest> _check_aoi_initialized(GestureEventHandlers& handlers);

// "AreaOfInterest": "update_spacing_level" with an optional integer level. An invalid level from
// the trigger is written as one line to the registry's diagnostic stream and the run goes on.
TriggerFunction _get_aoi_func(GestureEventHandlers& handlers, const std::string& function_name);

}  // namespace corvalo
