#pragma once
// ExtremityCircles: one circle per activated extremity trigger, sent whole to the overlay
// "extremity_circles_element" at every change: [[x, y], activated, repeats] under the trigger's name.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "core/ordered_map.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo {

class View;

class ExtremityCircles {
public:
    // Reads the activated triggers of config.json, writes them to `diagnostics` on one line and
    // shows every circle red with the count 0. Fails naming the path when a trigger's coordinates
    // are not two whole numbers [x, y], or with the configuration's error when they are missing.
    ExtremityCircles(View& view, std::ostream& diagnostics);

    // Every circle back to red with the count 0, and sent.
    void set_extremity_circles_dict();
    // The centre [x, y] and the count of the trigger's circle; none for a name that is not an
    // activated trigger.
    std::optional<Json> _get_extremity_circle_coords(const std::string& extremity) const;
    std::optional<std::int64_t> _get_extremity_circle_repeats(const std::string& extremity) const;
    // Resets the circles as set_extremity_circles_dict does, then sends no circle at all.
    void clear_extremity_circles();
    // The trigger's circle takes `activated` and `repeats`, and the circles are sent. Returns false
    // (changing and sending nothing) for a name that is not an activated trigger.
    bool update_extremity_circle(const std::string& extremity, std::int64_t repeats = 0, bool activated = false);

    // Writes the activated triggers with all their members to `diagnostics` on one line, then
    // gives trigger name -> its member `attr`, in config.json order.
    static OrderedMap<std::string, Json> _get_attr_of_activated_extremity(const std::string& attr,
                                                                          std::ostream& diagnostics);

private:
    // The stored [[x, y], activated, repeats] of the trigger, or nullptr for a name without one.
    const Json* _circle(const std::string& extremity) const;
    void _send(const Json& circles);

    View& _view;
    OrderedMap<std::string, Json> _extremity_coordinates;  // trigger name -> [x, y]
    Json _extremity_circles_dict;
};

}  // namespace corvalo
