/*
 * Answers which extremity triggers or exercise states of the loaded configuration are switched on.
 * Both public queries share one walk, which checks the document's shape as it goes and passes each
 * activated entry to a callback; one query collects names, the other pointers into the document
 * held by the base class.
 */
#include "tools/json_editors/config_editor.hpp"

#include "core/errors.hpp"

namespace corvalo {
namespace {

// The object at the key path, its errors located there.
const Json& object_at(const Json& value, const std::string& path) {
    return located_in(ConfigEditor::FILE_NAME, path, [&]() -> const Json& { return require_object(value, path); });
}

// The member of the object at the key path, its errors located there.
const Json& member_at(const Json& object, const std::string& name, const std::string& path) {
    return located_in(ConfigEditor::FILE_NAME, path,
                      [&]() -> const Json& { return require_member(object, name, path); });
}

}  // namespace

ConfigEditor::ConfigEditor() : JSONEditor(FILE_NAME) {}

template <typename Add>
void ConfigEditor::for_each_activated(const std::string& gesture_type, Add add) {
    if (gesture_type == "extremity_triggers") {
        const std::string path = "body_gestures/extremity_triggers";
        for (const auto& [name, trigger] : object_at(get_data(path), path).items()) {
            // The flag is judged by truthiness, so 1 counts as activated and 0 or null does not;
            // an entry without the flag fails the whole query instead of counting as off.
            if (is_truthy(member_at(trigger, "activated", path + "/" + name))) add(name, trigger);
        }
        return;
    }
    const std::string equipment_path = "body_gestures/exercises/equipment";
    const std::string no_equipment_path = "body_gestures/exercises/no_equipment";
    const Json& equipment_data = get_data(equipment_path);
    const Json& no_equipment_data = get_data(no_equipment_path);  // both are read before either is checked
    const Json& equipment = object_at(equipment_data, equipment_path);
    const Json& no_equipment = object_at(no_equipment_data, no_equipment_path);
    // Keeps each exercise's own key path beside its pointer, so that a later error names the group
    // the exercise really came from.
    OrderedMap<std::string, std::pair<std::string, const Json*>> exercises;
    for (const auto& [name, exercise] : equipment.items()) {
        exercises.insert_or_assign(name, {equipment_path + "/" + name, &exercise});
    }
    // Runs second so that its entries win: for a name in both groups, the equipment entry's states
    // are never looked at, even activated ones.
    for (const auto& [name, exercise] : no_equipment.items()) {
        exercises.insert_or_assign(name, {no_equipment_path + "/" + name, &exercise});
    }
    for (const auto& [name, where] : exercises) {
        const auto& [path, exercise] = where;
        const Json& states = member_at(*exercise, "states", path);
        for (const auto& [state_name, state] : object_at(states, path + "/states").items()) {
            if (is_truthy(member_at(state, "activated", path + "/states/" + state_name))) {
                add(state_name, state);
            }
        }
    }
}

std::vector<std::string> ConfigEditor::get_activated_gesture_names(const std::string& gesture_type) {
    std::vector<std::string> names;
    // A state name activated under two exercises is listed twice here.
    for_each_activated(gesture_type, [&](const std::string& name, const Json&) { names.push_back(name); });
    return names;
}

ActivatedGestures ConfigEditor::get_activated_gestures(const std::string& gesture_type) {
    // Keyed by name, so when two exercises share an activated state name the later one's object
    // replaces the earlier. The pointers refer to the editor's own document and must not outlive
    // it.
    ActivatedGestures gestures;
    for_each_activated(gesture_type,
                       [&](const std::string& name, const Json& object) { gestures.insert_or_assign(name, &object); });
    return gestures;
}

}  // namespace corvalo
