#include "gesture_events/gesture_events.hpp"

#include "core/errors.hpp"
#include "gesture_events/click_press_events.hpp"
#include "gesture_events/face_expression_events.hpp"
#include "gesture_events/hand_activity_events.hpp"
#include "gesture_events/nose_tracking_events.hpp"

namespace corvalo {

std::shared_ptr<GestureEvent> EventClass::create(const std::string& class_name, const Json& args) const {
    return construct(KeywordArguments(class_name, parameters, args));
}

EventClassTable GestureEvents::standard_classes() {
    // One entry per class, in this order: ClickPressEvent, SingleHandExclusiveClickPressEvent,
    // KeyboardActiveEvent, KeyboardClickEvent, PalmHeightChangeEvent, IdleStateChangeEvent,
    // HandActiveEvent, ScrollEvent, ExtremityTriggerEvent, ZoomEvent, ExerciseEvent, SmilingEvent,
    // NoseTrackingEvent, NoseDirectionTrackingEvent, OpenMouthEvent, RaiseEyeBrowEvent,
    // GesturesActiveEvent.
    return EventClassTable{
        {"ClickPressEvent", ClickPressEvent::event_class()},
        {"SingleHandExclusiveClickPressEvent", SingleHandExclusiveClickPressEvent::event_class()},
        {"IdleStateChangeEvent", IdleStateChangeEvent::event_class()},
        {"HandActiveEvent", HandActiveEvent::event_class()},
        {"SmilingEvent", SmilingEvent::event_class()},
        {"NoseTrackingEvent", NoseTrackingEvent::event_class()},
        {"NoseDirectionTrackingEvent", NoseDirectionTrackingEvent::event_class()},
        {"OpenMouthEvent", OpenMouthEvent::event_class()},
        {"RaiseEyeBrowEvent", RaiseEyeBrowEvent::event_class()},
    };
}

GestureEvents::GestureEvents(EventClassTable classes) : _events(std::move(classes)) {}

const EventClass& GestureEvents::get_event(const std::string& name) const {
    const auto it = _events.find(name);
    if (it == _events.end()) throw RuntimeError("Attempt to get an undefined event :" + name);
    return it->second;
}

}  // namespace corvalo
