#include "gesture_loader/gesture_loader.hpp"

#include <algorithm>

#include "body_module/body_module.hpp"
#include "core/errors.hpp"
#include "hand_module/hand_module.hpp"
#include "head_module/head_module.hpp"

namespace corvalo {

ModuleTable GestureLoader::standard_modules() {
    return ModuleTable{{"hand", module_factory<HandModule>()},
                       {"head", module_factory<HeadModule>()},
                       {"body", module_factory<BodyModule>()}};
}

namespace {

constexpr const char* GESTURE_FILE = GestureEditor::FILE_NAME;

GestureDefinitions read_gestures() {
    // The lambda returns by value, so the definitions outlive the temporary editor.
    return located_in(GESTURE_FILE, "", [] { return GestureEditor().get_all_data(); });
}

}  // namespace

GestureLoader::GestureLoader(ModuleTable modules) : _gestures(read_gestures()), _modules(std::move(modules)) {}

ModuleFactory GestureLoader::_module_factory(const std::string& module_name) const {
    const auto factory = _modules.find(module_name);
    if (factory == _modules.end()) {
        throw located(MissingKeyError(module_name).naming("module"), GESTURE_FILE, module_name);
    }
    return factory->second;
}

void GestureLoader::add_gestures_to_model(Model& model, const std::set<std::string>& gesture_names) const {
    for (const auto& gesture_name : gesture_names) {
        for (const auto& [module_name, definitions] : _gestures) {
            const auto definition = definitions.find(gesture_name);
            if (definition == definitions.end()) continue;
            // Asked anew for each match, because the add below changes the list; a second gesture
            // of the same module then finds it there.
            const auto held = model.get_module_names();
            if (std::ranges::find(held, module_name) == held.end()) {
                model.add_module(module_name, _module_factory(module_name)());
            }
            located_in(GESTURE_FILE, module_name + "/" + gesture_name,
                       [&] { model.add_gesture(module_name, gesture_name, definition->second); });
        }
    }
}

void GestureLoader::add_new_gesture(const std::string& /*module_name*/, const std::string& /*gesture_name*/,
                                    const PrimitiveSet& /*primitives*/) {}

void GestureLoader::remove_gesture(const std::string& /*module_name*/, const std::string& /*gesture_name*/) {}

}  // namespace corvalo
