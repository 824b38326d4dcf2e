/*
 * Turns a configured spacing level into the share of the camera picture that stands for the
 * monitor, and maps camera points through it. The constructor reads the frame size, then the
 * levels, then applies one, so both spacings are set before convert_xy divides by them. The
 * functions at the end make the registry's object on demand and wrap update_spacing_level as a
 * trigger function.
 */
#include "gesture_event_handlers/area_of_interest.hpp"

#include <algorithm>
#include <ostream>
#include <tuple>

#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "tools/config.hpp"
#include "tools/view.hpp"

namespace corvalo {
namespace {

constexpr const char* overlay_name = "area_of_interest_element";
constexpr const char* spacing_levels_key = "handlers/aoi/spacing_levels";

// Zero is refused because convert_xy divides by the spacing. An empty array passes, since all_of
// holds for no entries; update_spacing_level then refuses whatever level it gets.
std::vector<double> spacing_levels_from(const Json& value) {
    const auto positive_number = [](const Json& entry) { return entry.is_number() && entry.get<double>() > 0; };
    if (!value.is_array() || !std::ranges::all_of(value, positive_number)) {
        throw ValueError(std::string(spacing_levels_key) + " must be an array of numbers greater than 0, not " +
                         value.dump());
    }
    return value.get<std::vector<double>>();
}

double clamp_to_unit(double value) { return std::max(0.0, std::min(value, 1.0)); }

}  // namespace

AreaOfInterest::AreaOfInterest(View& view, std::shared_ptr<MonitorTracker> monitor_tracker,
                               std::int64_t current_spacing)
    : _monitor_tracker(std::move(monitor_tracker)), _view(view) {
    std::tie(_cam_height, _cam_width) = view.get_frame_size();
    // Written as a negation so that a NaN size is refused too; both sizes end up in divisions, the
    // height in the ratio below.
    if (!(_cam_height > 0 && _cam_width > 0)) {
        throw ValueError("The area of interest needs a camera frame with width and height, not " +
                         std::to_string(_cam_width) + " x " + std::to_string(_cam_height));
    }
    _cam_ratio = _cam_width / _cam_height;
    located_in(ConfigEditor::FILE_NAME, spacing_levels_key, [&] {
        _spacing_levels = spacing_levels_from(Config::getinstance().get_data(spacing_levels_key));
        update_spacing_level(current_spacing);
    });
}

void AreaOfInterest::update_spacing_level(std::optional<std::int64_t> level) {
    if (!level) {
        _view.update_display_element(overlay_name, Json::object());
        return;
    }
    const auto level_count = static_cast<std::int64_t>(_spacing_levels.size());
    if (*level >= level_count || *level < 0) {
        throw InvalidSpacingLevel("Attempt to set AOI to an invalid spacing level: " + std::to_string(*level) +
                                  ". Available levels are 0 - " + std::to_string(level_count - 1));
    }
    _current_height_spacing = _spacing_levels[static_cast<std::size_t>(*level)];
    // Spacings are fractions of the picture, so the camera ratio has to be divided out. A 640 x
    // 480 camera, a 16:9 monitor and a height spacing of 0.6 give 0.6 * 1.778 / 1.333 = 0.8, that
    // is 512 x 288 pixels, again 16:9. The monitor ratio is read only here, so a different one
    // takes effect at the next level update.
    _current_width_spacing = _current_height_spacing * _monitor_tracker->get_screen_ratio() / _cam_ratio;
    _view.update_display_element(
        overlay_name, Json{{"width_spacing", _current_width_spacing}, {"height_spacing", _current_height_spacing}});
}

std::pair<double, double> AreaOfInterest::convert_xy(double x_cam_percent, double y_cam_percent) const {
    const double x = x_cam_percent - 0.5;
    const double y = y_cam_percent - 0.5;
    const double y_screen = clamp_to_unit(y / _current_height_spacing + 0.5);
    const double x_screen = clamp_to_unit(x / _current_width_spacing + 0.5);
    return _monitor_tracker->convert_xy(x_screen, y_screen);
}

std::shared_ptr<AreaOfInterest> _check_aoi_initialized(GestureEventHandlers& handlers) {
    return handlers.handler_object<AreaOfInterest>([&] {
        auto monitor_tracker = _check_monitor_tracker_initialized(handlers);
        return std::make_shared<AreaOfInterest>(handlers.view_for("AreaOfInterest"), std::move(monitor_tracker));
    });
}

TriggerFunction _get_aoi_func(GestureEventHandlers& handlers, const std::string& function_name) {
    auto aoi = _check_aoi_initialized(handlers);
    std::ostream& diagnostics = handlers.diagnostics();
    // Built per call and not static, because the entry captures this registry's stream.
    const HandlerFunctions<AreaOfInterest> functions = {
        {"update_spacing_level", [&diagnostics](std::shared_ptr<AreaOfInterest> area) {
             return trigger_function<std::optional<std::int64_t>>(
                 "AreaOfInterest.update_spacing_level", [area, &diagnostics](std::optional<std::int64_t> level) {
                     try {
                         area->update_spacing_level(level);
                     } catch (const InvalidSpacingLevel& refusal) {
                         diagnostics << refusal.what() << std::endl;
                     }
                 });
         }}};
    return handler_function(functions, std::move(aoi), function_name, "AreaOfInterest");
}

}  // namespace corvalo
