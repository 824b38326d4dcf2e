/*
 * Stores an event's name sets and gives the overridable operations bodies that throw. As they are
 * not pure virtual, a subclass lacking one still compiles and fails only when it is called.
 */
#include "core/gesture_event.hpp"

#include <utility>

#include "core/errors.hpp"

namespace corvalo {

GestureEvent::GestureEvent(NameSet gesture_types, NameSet event_trigger_types, NameSet bodypart_types)
    : _gesture_types(std::move(gesture_types)),
      _event_trigger_types(std::move(event_trigger_types)),
      _bodypart_types(std::move(bodypart_types)) {}

void GestureEvent::set_trigger_functions(const TriggerFunctions&) { throw NotImplementedError(); }

void GestureEvent::set_bodypart_names(const BodypartNames&) { throw NotImplementedError(); }

void GestureEvent::update() { throw NotImplementedError(); }

// Model asks for the state as soon as it adds an event, so every usable subclass overrides this.
bool GestureEvent::get_state() const { throw NotImplementedError(); }

void GestureEvent::notify_gesture_activated(const std::shared_ptr<const Gesture>&) { throw NotImplementedError(); }

void GestureEvent::notify_gesture_deactivated(const std::shared_ptr<const Gesture>&) { throw NotImplementedError(); }

}  // namespace corvalo
