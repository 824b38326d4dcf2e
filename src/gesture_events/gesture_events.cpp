#include "gesture_events/gesture_events.hpp"

#include "core/errors.hpp"

namespace corvalo {

std::shared_ptr<GestureEvent> EventClass::create(const std::string& class_name, const Json& args) const {
    return construct(KeywordArguments(class_name, parameters, args));
}

EventClassTable GestureEvents::standard_classes() {
    // One entry per class, added with the class itself: {"ClickPressEvent", ClickPressEvent::event_class()}.
    // The classes to come: ClickPressEvent, SingleHandExclusiveClickPressEvent, KeyboardActiveEvent,
    // KeyboardClickEvent, PalmHeightChangeEvent, IdleStateChangeEvent, HandActiveEvent, ScrollEvent,
    // ExtremityTriggerEvent, ZoomEvent, ExerciseEvent, SmilingEvent, NoseTrackingEvent,
    // NoseDirectionTrackingEvent, OpenMouthEvent, RaiseEyeBrowEvent, GesturesActiveEvent.
    return EventClassTable{};
}

GestureEvents::GestureEvents(EventClassTable classes) : _events(std::move(classes)) {}

const EventClass& GestureEvents::get_event(const std::string& name) const {
    const auto it = _events.find(name);
    if (it == _events.end()) throw RuntimeError("Attempt to get an undefined event :" + name);
    return it->second;
}

}  // namespace corvalo
