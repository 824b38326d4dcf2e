/*
 * Turns the raw gestures document into typed sets, either for the whole file or for one gesture.
 * Both reads end in `primitives_of`, which checks that each state is a boolean and names the
 * offending place. The results are copies, so changing them leaves the loaded document as it was.
 */
#include "tools/json_editors/gesture_editor.hpp"

#include "core/errors.hpp"

namespace corvalo {
namespace {

PrimitiveSet primitives_of(const Json& gesture, const std::string& where) {
    PrimitiveSet primitives;
    for (const auto& [name, state] : require_object(gesture, "gestures.json: " + where).items()) {
        if (!state.is_boolean()) {
            throw TypeError("gestures.json: " + where + "/" + name + " must be true or false, not a " + state.type_name());
        }
        primitives.insert(Primitive{name, state.get<bool>()});
    }
    return primitives;
}

}  // namespace

GestureDefinitions GestureEditor::get_all_data() {
    GestureDefinitions definitions;
    // The qualified call reaches the base version; unqualified, this method would call itself.
    const Json& modules = require_object(JSONEditor::get_all_data(), "gestures.json: the root");
    for (const auto& [module_name, gestures] : modules.items()) {
        // Creates the entry up front, so a module without gestures still appears.
        auto& module_gestures = definitions[module_name];
        for (const auto& [gesture_name, gesture] : require_object(gestures, "gestures.json: " + module_name).items()) {
            module_gestures.insert_or_assign(gesture_name, primitives_of(gesture, module_name + "/" + gesture_name));
        }
    }
    return definitions;
}

PrimitiveSet GestureEditor::get_data(const std::string& path) {
    const auto keys = split_key_path(path);
    const Json* gesture = nullptr;
    try {
        gesture = &_traverse_json(keys).at(keys.back());
    } catch (const MissingKeyError&) {
        throw ConfigPathError(path + " does not exist");
    }
    return primitives_of(*gesture, path);
}

}  // namespace corvalo
