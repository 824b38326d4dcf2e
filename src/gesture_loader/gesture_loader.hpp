#pragma once
// GestureLoader: adds the gestures that new events need to the engine, creating the modules that
// recognise them.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/model.hpp"
#include "core/module.hpp"
#include "core/ordered_map.hpp"
#include "tools/json_editors/gesture_editor.hpp"

namespace corvalo {

// Creates a new module of one kind, loading its landmark model.
using ModuleFactory = std::function<std::shared_ptr<Module>()>;

// Module name ("hand", "head", "body") -> how to create a module of that kind.
using ModuleTable = OrderedMap<std::string, ModuleFactory>;

// The factory of module class M, constructed without arguments.
template <typename M>
ModuleFactory module_factory() {
    return [] { return std::make_shared<M>(); };
}

class GestureLoader {
public:
    // The system's module kinds, one line each in gesture_loader.cpp.
    static ModuleTable standard_modules();

    // Reads gestures.json (through GestureEditor) and keeps its definitions in file order.
    explicit GestureLoader(ModuleTable modules = standard_modules());

    // For each name, for every module whose definitions hold it (file order): creates that module when
    // the engine holds none of that name, then offers the gesture to the engine, which keeps the first.
    // A name no module defines is passed over. A module name without a kind fails with MissingKeyError
    // carrying it; what was added before a failure stays.
    void add_gestures_to_model(Model& model, const std::set<std::string>& gesture_names) const;

    // Offered for adding or removing one gesture definition by hand; both do nothing.
    void add_new_gesture(const std::string& module_name, const std::string& gesture_name,
                         const PrimitiveSet& primitives);
    void remove_gesture(const std::string& module_name, const std::string& gesture_name);

private:
    // MissingKeyError naming the module, located in gestures.json, when no kind has the name.
    ModuleFactory _module_factory(const std::string& module_name) const;

    GestureDefinitions _gestures;
    ModuleTable _modules;
};

}  // namespace corvalo
