#include "tools/json_editors/config_editor.hpp"

namespace corvalo {

ConfigEditor::ConfigEditor() : JSONEditor(FILE_NAME) {}

template <typename Add>
void ConfigEditor::for_each_activated(const std::string& gesture_type, Add add) {
    if (gesture_type == "extremity_triggers") {
        const std::string path = "body_gestures/extremity_triggers";
        for (const auto& [name, trigger] : require_object(get_data(path), path).items()) {
            if (is_truthy(require_member(trigger, "activated", path + "/" + name))) add(name, trigger);
        }
        return;
    }
    const std::string equipment_path = "body_gestures/exercises/equipment";
    const std::string no_equipment_path = "body_gestures/exercises/no_equipment";
    const Json& equipment = require_object(get_data(equipment_path), equipment_path);
    const Json& no_equipment = require_object(get_data(no_equipment_path), no_equipment_path);
    OrderedMap<std::string, std::pair<std::string, const Json*>> exercises;
    for (const auto& [name, exercise] : equipment.items()) {
        exercises.insert_or_assign(name, {equipment_path + "/" + name, &exercise});
    }
    for (const auto& [name, exercise] : no_equipment.items()) {
        exercises.insert_or_assign(name, {no_equipment_path + "/" + name, &exercise});
    }
    for (const auto& [name, where] : exercises) {
        const auto& [path, exercise] = where;
        const Json& states = require_member(*exercise, "states", path);
        for (const auto& [state_name, state] : require_object(states, path + "/states").items()) {
            if (is_truthy(require_member(state, "activated", path + "/states/" + state_name))) {
                add(state_name, state);
            }
        }
    }
}

std::vector<std::string> ConfigEditor::get_activated_gesture_names(const std::string& gesture_type) {
    std::vector<std::string> names;
    for_each_activated(gesture_type, [&](const std::string& name, const Json&) { names.push_back(name); });
    return names;
}

ActivatedGestures ConfigEditor::get_activated_gestures(const std::string& gesture_type) {
    ActivatedGestures gestures;
    for_each_activated(gesture_type,
                       [&](const std::string& name, const Json& object) { gestures.insert_or_assign(name, &object); });
    return gestures;
}

}  // namespace corvalo
