/*
 * Connects gesture reports to named trigger functions for the events derived from it. A report is
 * routed from bodypart name to role to slot, the slot is filled or emptied, and the derived
 * _check_state then recomputes the event's state. Derived constructors create the slots, which
 * thereby define what the event listens to; set_bodypart_names must supply the role mapping before
 * a report can reach them. Derived events send their results through _call_trigger.
 */
#include "gesture_events/simple_gesture_event.hpp"

#include <utility>

#include "core/errors.hpp"

namespace corvalo {

SimpleGestureEvent::SimpleGestureEvent(NameSet gesture_types, NameSet event_trigger_types, NameSet bodypart_types)
    : GestureEvent(std::move(gesture_types), std::move(event_trigger_types), std::move(bodypart_types)) {
    // Reads the member because the parameter has been moved from. The empty entries record which
    // trigger types exist, and set_trigger_functions accepts no others.
    for (const auto& trigger_type : _event_trigger_types) _event_triggers.emplace(trigger_type, std::nullopt);
}

void SimpleGestureEvent::set_trigger_functions(const TriggerFunctions& funcs) {
    // All names are checked before one is stored, so a rejected call leaves the existing functions
    // untouched. Types absent from funcs keep what they had.
    for (const auto& [trigger_type, function] : funcs) {
        if (!_event_triggers.contains(trigger_type)) {
            throw RuntimeError("Unable to add trigger to event. " + trigger_type + " not defined in event class.");
        }
    }
    for (const auto& [trigger_type, function] : funcs) _event_triggers[trigger_type] = function;
}

void SimpleGestureEvent::set_bodypart_names(const BodypartNames& bodypart_names) {
    NameSet given_types;
    for (const auto& entry : bodypart_names) given_types.insert(entry.second);
    // Only missing roles are an error. Extra roles are accepted, and their reports are dropped
    // later because they have no slots.
    for (const auto& role : _bodypart_types) {
        if (!given_types.contains(role)) {
            throw RuntimeError("Unable to add bodypart names to event. " + format_name_set(_bodypart_types) +
                               " expected, but " + format_name_set(given_types) + " given");
        }
    }
    _bodypart_name_to_type = bodypart_names;
}

void SimpleGestureEvent::notify_gesture_activated(const std::shared_ptr<const Gesture>& gesture) {
    auto* slot = _slot_for(*gesture);
    if (slot == nullptr) return;
    *slot = gesture;
    // Must follow the slot's change, since the derived checks read the slots.
    _check_state();
}

void SimpleGestureEvent::notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture) {
    auto* slot = _slot_for(*gesture);
    if (slot == nullptr) return;
    // The slot was found by role and gesture name; the stored pointer is not compared with the
    // reported gesture.
    slot->reset();
    _check_state();
}

// Null means that the report does not concern this event: an unmapped bodypart, a role without
// slots or an unwatched gesture. The result points into _gestures, so use it before the slots are
// rebuilt.
std::shared_ptr<const Gesture>* SimpleGestureEvent::_slot_for(const Gesture& gesture) {
    const auto role = _bodypart_name_to_type.find(gesture.get_bodypart_name());
    if (role == _bodypart_name_to_type.end()) return nullptr;
    const auto slots = _gestures.find(role->second);
    if (slots == _gestures.end()) return nullptr;  // a role the event does not watch
    const auto slot = slots->second.find(gesture.get_name());
    return slot == slots->second.end() ? nullptr : &slot->second;
}

// Derived events must override this; otherwise the first report that reaches a slot throws.
void SimpleGestureEvent::_check_state() { throw NotImplementedError(); }

bool SimpleGestureEvent::_is_bound(const std::string& trigger_type) const {
    const auto it = _event_triggers.find(trigger_type);
    return it != _event_triggers.end() && it->second.has_value();
}

bool SimpleGestureEvent::_call_trigger(const std::string& trigger_type, const TriggerArguments& args) const {
    const auto it = _event_triggers.find(trigger_type);
    // An unbound trigger is not an error, so events can fire without knowing which functions were
    // set; the result tells whether one ran.
    if (it == _event_triggers.end() || !it->second) return false;
    (*it->second)(args);
    return true;
}

std::string format_name_set(const NameSet& names) {
    std::string text = "{";
    // A size above 1 means that a name already follows the brace, so a comma is due: two names
    // give {'a', 'b'}, an empty set gives {}.
    for (const auto& name : names) text += (text.size() > 1 ? ", '" : "'") + name + "'";
    return text + "}";
}

}  // namespace corvalo
