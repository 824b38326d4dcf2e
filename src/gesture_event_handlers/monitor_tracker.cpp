/*
 * Numbers the monitors' work areas and derives from the active one the size, ratio and origin that
 * the getters and convert_xy use. Construction refuses empty areas first and then steps once from
 * index -1, so choosing the first monitor and switching later take the same path.
 */
#include "gesture_event_handlers/monitor_tracker.hpp"

#include <string>

#include "core/errors.hpp"
#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "platform/platform.hpp"

namespace corvalo {
namespace {

// Checks all monitors up front, since each of them can become active through change_monitor later.
void refuse_empty_work_areas(const std::map<int, WorkArea>& monitors) {
    for (const auto& [index, area] : monitors) {
        if (area.right > area.left && area.bottom > area.top) continue;
        throw ValueError("Monitor " + std::to_string(index) + " has an empty work area (" + std::to_string(area.left) +
                         ", " + std::to_string(area.top) + ", " + std::to_string(area.right) + ", " +
                         std::to_string(area.bottom) + ")");
    }
}

}  // namespace

MonitorTracker::MonitorTracker(Monitors& monitors) : _monitors(_init_monitors(monitors)) {
    refuse_empty_work_areas(_monitors);
    change_monitor();
}

std::map<int, WorkArea> MonitorTracker::_init_monitors(Monitors& monitors) {
    std::map<int, WorkArea> numbered;
    int index = 0;
    // The numbers run from 0 without gaps, which the wrap-around in change_monitor relies on.
    for (const auto& area : monitors.work_areas()) numbered.emplace(index++, area);
    return numbered;
}

std::array<int, 2> MonitorTracker::get_monitor_size() const { return {_screen_width, _screen_height}; }

double MonitorTracker::get_screen_ratio() const { return _screen_ratio; }

void MonitorTracker::change_monitor() {
    const int monitor_count = static_cast<int>(_monitors.size());
    // With two monitors the index goes -1, 0, 1, 0. With none, the starting -1 equals
    // monitor_count - 1, so the index becomes 0 and the lookup on the next line throws.
    _current_monitor = _current_monitor == monitor_count - 1 ? 0 : _current_monitor + 1;
    const WorkArea& area = _active_work_area();
    _top_left = {area.left, area.top};
    _update_proportions();
}

std::pair<double, double> MonitorTracker::convert_xy(double x_screen_percent, double y_screen_percent) const {
    // For an area starting at left 1920 and 1280 wide, x = 0.5 gives 1920 + 640 = 2560. A monitor
    // left of or above the desktop origin yields negative coordinates.
    return {_top_left.first + x_screen_percent * _screen_width, _top_left.second + y_screen_percent * _screen_height};
}

void MonitorTracker::_update_proportions() {
    const WorkArea& area = _active_work_area();
    _screen_width = area.right - area.left;
    _screen_height = area.bottom - area.top;
    // Without the cast this would be an integer division, and 1920 by 1080 would give 1 instead of
    // about 1.78.
    _screen_ratio = static_cast<double>(_screen_width) / _screen_height;
}

const WorkArea& MonitorTracker::_active_work_area() const {
    const auto found = _monitors.find(_current_monitor);
    if (found == _monitors.end()) throw MissingKeyError(std::to_string(_current_monitor));
    return found->second;
}

std::shared_ptr<MonitorTracker> _check_monitor_tracker_initialized(GestureEventHandlers& handlers) {
    return handlers.handler_object<MonitorTracker>(
        [&] { return std::make_shared<MonitorTracker>(handlers.platform_for("MonitorTracker").monitors()); });
}

TriggerFunction _get_monitor_tracker_func(GestureEventHandlers& handlers, const std::string& function_name) {
    static const HandlerFunctions<MonitorTracker> functions = {
        {"change_monitor", [](std::shared_ptr<MonitorTracker> tracker) {
             return trigger_function<>("MonitorTracker.change_monitor", [tracker] { tracker->change_monitor(); });
         }}};
    return handler_function(functions, _check_monitor_tracker_initialized(handlers), function_name, "MonitorTracker");
}

}  // namespace corvalo
