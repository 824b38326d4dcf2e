#include "core/module.hpp"

#include <iterator>

#include "core/errors.hpp"

namespace corvalo {

Module::Module(ModuleKind kind) : _gesture_class(std::move(kind.gesture_class)) {
    if (kind.pre_initialize) {
        kind.pre_initialize();
    } else {
        pre_initialize();
    }
    for (const auto& name : kind.tracker_names) {
        _position_trackers.emplace(name, std::make_shared<PositionTracker>(name, kind.position_class));
    }
    _landmark_detector = kind.landmark_detector_class();
}

GestureSet Module::update_and_get_activated_gestures(RawData& frame_data, const cv::Mat& image) {
    if (!_active) return {};
    _landmark_detector->get_raw_data(frame_data, image);
    return _update_trackers_and_factories(frame_data);
}

GestureSet Module::_update_trackers_and_factories(RawData& raw_data) {
    GestureSet new_gestures;
    for (const auto& [name, tracker] : _position_trackers) {
        const auto changed = tracker->update(raw_data, get_currently_used_primitives());
        // The result is a set, so a gesture requiring two primitives that changed together is
        // updated once for this tracker, not twice. Another tracker with changes can still update
        // it again in the same frame.
        for (const auto& factory : _get_factories_to_update(changed)) {
            if (auto gesture = factory->update(tracker)) new_gestures.insert(std::move(gesture));
        }
    }
    return new_gestures;
}

FactorySet Module::_get_factories_to_update(const PrimitiveNames& changed_primitives) const {
    FactorySet factories;
    for (const auto& name : changed_primitives) {
        const auto it = _primitive_to_gesture_factories.find(name);
        if (it != _primitive_to_gesture_factories.end()) factories.insert(it->second.begin(), it->second.end());
    }
    return factories;
}

void Module::add_gesture(const std::string& gesture_name, const PrimitiveSet& primitives) {
    _active = true;
    auto factory = std::make_shared<GestureFactory>(gesture_name, _gesture_class, primitives);
    _gesture_name_to_factory[gesture_name] = factory;
    for (const auto& primitive : primitives) _primitive_to_gesture_factories[primitive.name].insert(factory);
}

void Module::remove_gesture(const std::string& gesture_name) {
    const auto it = _gesture_name_to_factory.find(gesture_name);
    if (it == _gesture_name_to_factory.end()) throw MissingKeyError(gesture_name);
    // A copy, because the loop below still needs the pointer after the name's entry is erased.
    const auto factory = it->second;
    _gesture_name_to_factory.erase(it);

    for (auto entry = _primitive_to_gesture_factories.begin(); entry != _primitive_to_gesture_factories.end();) {
        entry->second.erase(factory);
        // An entry left empty must go: its key would keep the primitive in use and the module
        // active. Erasing gives the next entry, so the loop never advances from an erased one.
        entry = entry->second.empty() ? _primitive_to_gesture_factories.erase(entry) : std::next(entry);
    }
    if (_primitive_to_gesture_factories.empty()) {
        reset();
        _active = false;
    }
}

PrimitiveNames Module::get_currently_used_primitives() const {
    PrimitiveNames names;
    for (const auto& entry : _primitive_to_gesture_factories) names.insert(names.end(), entry.first);
    return names;
}

void Module::reset() {
    for (const auto& entry : _position_trackers) entry.second->reset();
}

}  // namespace corvalo
