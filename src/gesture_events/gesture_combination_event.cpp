/*
 * Watches gestures per role and fires when the wanted mix of present and absent ones reaches a
 * given age. _check_state compares the slots with the wanted states, while _get_frames_held works
 * out the age without asking whether the mix holds; update does not test _state itself. The
 * absence counter links two calls: the notification of an ended gesture sets it to zero and update
 * advances it.
 */
#include "gesture_events/gesture_combination_event.hpp"

#include <algorithm>
#include <limits>

namespace corvalo {
namespace {

NameSet watched_gestures(const DesiredGestureStates& desired) {
    NameSet names;
    for (const auto& [role, states] : desired) {
        for (const auto& entry : states) names.insert(entry.first);
    }
    return names;
}

NameSet roles_of(const DesiredGestureStates& desired) {
    NameSet roles;
    for (const auto& entry : desired) roles.insert(entry.first);
    return roles;
}

// A role with an empty object still gets an entry, so it is among the roles handed to the base
// class although it has no slots.
DesiredGestureStates read_desired_states(const Json& value) {
    DesiredGestureStates desired;
    for (const auto& [role, states] : value.items()) {
        auto& role_states = desired[role];
        for (const auto& [name, present] : states.items()) role_states[name] = present.get<bool>();
    }
    return desired;
}

}  // namespace

EventClass GesturesActiveEvent::event_class() {
    EventClass event_class;
    event_class.parameters = {{"desired_gesture_states", shape::map_of(shape::map_of(shape::boolean())), std::nullopt},
                              {"frames_nr", shape::integer(), Json(1)}};
    event_class.construct = [](const KeywordArguments& args) {
        return std::make_shared<GesturesActiveEvent>(read_desired_states(args.get("desired_gesture_states")),
                                                     args.integer("frames_nr"));
    };
    event_class.trigger_types = {"active"};
    return event_class;
}

// The base class is initialised before the members, so it reads the parameter before the member
// initialiser moves it away.
GesturesActiveEvent::GesturesActiveEvent(DesiredGestureStates desired_gesture_states, std::int64_t frames_nr)
    : SimpleGestureEvent(watched_gestures(desired_gesture_states), {"active"}, roles_of(desired_gesture_states)),
      _desired_gesture_states(std::move(desired_gesture_states)),
      _n_frames_for_switch(frames_nr) {
    for (const auto& [role, states] : _desired_gesture_states) {
        for (const auto& entry : states) _gestures[role][entry.first] = nullptr;
    }
}

bool GesturesActiveEvent::_wanted_absent(const Gesture& gesture) const {
    const auto role = _bodypart_name_to_type.find(gesture.get_bodypart_name());
    if (role == _bodypart_name_to_type.end()) return false;
    const auto states = _desired_gesture_states.find(role->second);
    if (states == _desired_gesture_states.end()) return false;
    const auto wanted = states->second.find(gesture.get_name());
    return wanted != states->second.end() && !wanted->second;
}

void GesturesActiveEvent::notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture) {
    if (_wanted_absent(*gesture)) _frames_since_absence = 0;
    SimpleGestureEvent::notify_gesture_deactivated(gesture);
}

void GesturesActiveEvent::_check_state() {
    _state = true;
    for (const auto& [role, states] : _desired_gesture_states) {
        for (const auto& [name, present] : states) {
            if ((_gestures.at(role).at(name) != nullptr) != present) _state = false;
        }
    }
}

// The maximum value stands for nothing to count. Live gestures at 5 and 3 frames with 4 updates
// since an absence give 3; with no live gesture and no absence yet the result is 0.
std::int64_t GesturesActiveEvent::_get_frames_held() const {
    constexpr auto none = std::numeric_limits<std::int64_t>::max();
    std::int64_t lowest = _frames_since_absence.value_or(none);
    for (const auto& [role, slots] : _gestures) {
        for (const auto& [name, gesture] : slots) {
            if (gesture) lowest = std::min(lowest, static_cast<std::int64_t>(gesture->get_frames_held()));
        }
    }
    return lowest == none ? 0 : lowest;
}

// The counter advances before the comparison, so the first update after an absence sees 1. Testing
// for equality keeps later updates, at higher ages, from firing again.
void GesturesActiveEvent::update() {
    if (_frames_since_absence) ++*_frames_since_absence;
    if (_get_frames_held() == _n_frames_for_switch) _call_trigger("active");
}

}  // namespace corvalo
