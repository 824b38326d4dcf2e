#include "gesture_event_handlers/extremity_circles.hpp"

#include <ranges>

#include "core/errors.hpp"
#include "tools/config.hpp"
#include "tools/view.hpp"

namespace corvalo {
namespace {

const std::string triggers_path = "body_gestures/extremity_triggers/";

void check_coordinates(const std::string& extremity, const Json& coordinates) {
    // The array and size tests come first so that the indexing is valid: [10, 20] passes, while
    // [10, 20.5] and [10] fail.
    const bool two_whole_numbers = coordinates.is_array() && coordinates.size() == 2 &&
                                   coordinates[0].is_number_integer() && coordinates[1].is_number_integer();
    if (!two_whole_numbers) {
        const std::string path = triggers_path + extremity + "/coordinates";
        throw located(ValueError(path + " must be two whole numbers [x, y], not " + coordinates.dump()),
                      ConfigEditor::FILE_NAME, path);
    }
}

}  // namespace

OrderedMap<std::string, Json> ExtremityCircles::_get_attr_of_activated_extremity(const std::string& attr,
                                                                                 std::ostream& diagnostics) {
    const ActivatedGestures triggers = Config::getinstance().get_editor().get_activated_gestures("extremity_triggers");
    Json listed = Json::object();
    for (const auto& [name, trigger] : triggers) listed[name] = *trigger;
    diagnostics << "Activated extremity triggers: " << listed.dump() << std::endl;
    OrderedMap<std::string, Json> values;
    for (const auto& name : triggers | std::views::keys) {
        values.insert_or_assign(name, Config::getinstance().get_data(triggers_path + name + "/" + attr));
    }
    return values;
}

ExtremityCircles::ExtremityCircles(View& view, std::ostream& diagnostics)
    : _view(view), _extremity_coordinates(_get_attr_of_activated_extremity("coordinates", diagnostics)) {
    // All coordinates are checked before the first send, so a bad one means that no circle is
    // shown.
    for (const auto& [name, coordinates] : _extremity_coordinates) check_coordinates(name, coordinates);
    set_extremity_circles_dict();
}

void ExtremityCircles::set_extremity_circles_dict() {
    _extremity_circles_dict = Json::object();
    for (const auto& [name, coordinates] : _extremity_coordinates) {
        _extremity_circles_dict[name] = Json::array({coordinates, false, 0});
    }
    _send(_extremity_circles_dict);
}

void ExtremityCircles::clear_extremity_circles() {
    // The reset sends the full set itself, so the empty set must follow it to be what the view
    // receives last.
    set_extremity_circles_dict();
    _send(Json::object());
}

const Json* ExtremityCircles::_circle(const std::string& extremity) const {
    const auto circle = _extremity_circles_dict.find(extremity);
    return circle == _extremity_circles_dict.end() ? nullptr : &*circle;
}

std::optional<Json> ExtremityCircles::_get_extremity_circle_coords(const std::string& extremity) const {
    const Json* circle = _circle(extremity);
    if (circle == nullptr) return std::nullopt;
    return circle->at(0);
}

std::optional<std::int64_t> ExtremityCircles::_get_extremity_circle_repeats(const std::string& extremity) const {
    const Json* circle = _circle(extremity);
    if (circle == nullptr) return std::nullopt;
    return circle->at(2).get<std::int64_t>();
}

bool ExtremityCircles::update_extremity_circle(const std::string& extremity, std::int64_t repeats, bool activated) {
    const auto coordinates = _get_extremity_circle_coords(extremity);
    if (!coordinates) return false;
    _extremity_circles_dict[extremity] = Json::array({*coordinates, activated, repeats});
    _send(_extremity_circles_dict);
    return true;
}

void ExtremityCircles::_send(const Json& circles) {
    _view.update_display_element("extremity_circles_element", Json{{"extremity_circles_dict", circles}});
}

}  // namespace corvalo
