#pragma once
// ConfigEditor: the editor of config.json, with the queries for activated body gestures.

#include <string>
#include <vector>

#include "core/ordered_map.hpp"
#include "tools/json_editors/json_editor.hpp"

namespace corvalo {

// Activated trigger or state name -> the stored object itself.
using ActivatedGestures = OrderedMap<std::string, const Json*>;

class ConfigEditor : public JSONEditor {
public:
    static constexpr const char* FILE_NAME = "config.json";
    ConfigEditor();

    // "extremity_triggers" selects the activated extremity triggers; any other text the activated
    // exercise states (an exercise in both groups counts once, with its no_equipment states).
    std::vector<std::string> get_activated_gesture_names(const std::string& gesture_type);
    ActivatedGestures get_activated_gestures(const std::string& gesture_type);

private:
    // Calls add(name, object) for each activated trigger or state, in document order.
    template <typename Add>
    void for_each_activated(const std::string& gesture_type, Add add);
};

}  // namespace corvalo
