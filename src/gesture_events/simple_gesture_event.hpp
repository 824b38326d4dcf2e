#pragma once
// SimpleGestureEvent: the common base of the concrete events. It binds trigger functions, maps body
// parts to roles, keeps the watched live gestures in slots and reports the state; a concrete event
// supplies _check_state and update.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/gesture_event.hpp"

namespace corvalo {

// Role -> gesture name -> the latest live gesture of that name for the role, or nullptr.
using GestureSlots = std::map<std::string, std::map<std::string, std::shared_ptr<const Gesture>>>;

class SimpleGestureEvent : public GestureEvent {
public:
    // Inactive, every declared trigger type unbound, no body part mapped.
    SimpleGestureEvent(NameSet gesture_types, NameSet event_trigger_types, NameSet bodypart_types);

    // Binds every given function under its trigger type. A trigger type the class does not declare
    // fails with RuntimeError and binds nothing; types left out keep their binding.
    void set_trigger_functions(const TriggerFunctions& funcs) override;
    // Keeps the map when its roles cover every declared role (more are accepted); otherwise fails
    // with RuntimeError and keeps the previous map.
    void set_bodypart_names(const BodypartNames& bodypart_names) override;
    bool get_state() const override { return _state; }
    // For a gesture whose body part is mapped and whose name has a slot under that role: fills (or
    // empties) the slot and calls _check_state. Other gestures are ignored. Reads only the gesture's
    // name and body part, so it may come before the gesture's first update.
    void notify_gesture_activated(const std::shared_ptr<const Gesture>& gesture) override;
    void notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture) override;

protected:
    // Sets _state from the slots and the event's own fields; the base fails with NotImplementedError.
    virtual void _check_state();

    // Whether a declared trigger type has a function bound.
    bool _is_bound(const std::string& trigger_type) const;
    // Calls the function bound to the trigger type; an unbound type calls nothing. Returns whether
    // a function was called.
    bool _call_trigger(const std::string& trigger_type, const TriggerArguments& args = {}) const;

    bool _state = false;
    std::map<std::string, std::optional<TriggerFunction>> _event_triggers;
    BodypartNames _bodypart_name_to_type;
    // Built by the concrete event: one entry per watched role and gesture name, all empty.
    GestureSlots _gestures;

private:
    // The slot of the gesture's role and name, or nullptr when the gesture does not fit the event.
    std::shared_ptr<const Gesture>* _slot_for(const Gesture& gesture);
};

// A set of names as the event messages print it: {'a', 'b'}.
std::string format_name_set(const NameSet& names);

}  // namespace corvalo
