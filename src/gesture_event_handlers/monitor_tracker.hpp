#pragma once
// MonitorTracker: the monitors' work areas, read once, the active monitor, and the conversion of
// fractions of the active work area into desktop pixels.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/trigger_function.hpp"
#include "platform/monitors.hpp"

namespace corvalo {

class GestureEventHandlers;

class MonitorTracker {
public:
    // Reads the work areas from `monitors` once and makes monitor 0 active. Throws MissingKeyError
    // ("0") when there is no monitor, and ValueError, naming the monitor, for a work area without
    // width or height (its ratio would divide by zero).
    explicit MonitorTracker(Monitors& monitors);

    // [width, height] of the active work area.
    std::array<int, 2> get_monitor_size() const;
    // Width divided by height of the active work area, unrounded.
    double get_screen_ratio() const;
    // Makes the next monitor active, in enumeration order, wrapping to monitor 0 after the last.
    void change_monitor();
    // The desktop point at these fractions of the active work area (0 = left or top edge, 1 = the
    // exclusive right or bottom edge); neither clamped nor rounded.
    std::pair<double, double> convert_xy(double x_screen_percent, double y_screen_percent) const;

    // The work area of every monitor, numbered from 0 in enumeration order.
    static std::map<int, WorkArea> _init_monitors(Monitors& monitors);

private:
    void _update_proportions();
    const WorkArea& _active_work_area() const;

    int _screen_width = 0;
    int _screen_height = 0;
    double _screen_ratio = 0;
    std::pair<int, int> _top_left;
    int _current_monitor = -1;
    std::map<int, WorkArea> _monitors;
};

// Makes the registry's one MonitorTracker, on the monitors of the registry's platform, on the
// first call; later calls return it.
std::shared_ptr<MonitorTracker> _check_monitor_tracker_initialized(GestureEventHandlers& handlers);

// "MonitorTracker": "change_monitor", without arguments.
TriggerFunction _get_monitor_tracker_func(GestureEventHandlers& handlers, const std::string& function_name);

}  // namespace corvalo
