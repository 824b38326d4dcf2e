/*
 * Maps class names to descriptors from which events are built. A caller looks up an EventClass
 * with get_event and passes a definition's arguments to create, which checks them against the
 * declared parameters before construct runs. The table is not changed after the registry has been
 * constructed.
 */
#include "gesture_events/gesture_events.hpp"

#include "core/errors.hpp"
#include "gesture_events/body_events.hpp"
#include "gesture_events/click_press_events.hpp"
#include "gesture_events/face_expression_events.hpp"
#include "gesture_events/gesture_combination_event.hpp"
#include "gesture_events/hand_activity_events.hpp"
#include "gesture_events/keyboard_events.hpp"
#include "gesture_events/nose_tracking_events.hpp"
#include "gesture_events/palm_height_change_event.hpp"
#include "gesture_events/scroll_zoom_events.hpp"

namespace corvalo {

// Leaves the descriptor unchanged, so one EventClass can build many events.
std::shared_ptr<GestureEvent> EventClass::create(const std::string& class_name, const Json& args) const {
    return construct(KeywordArguments(class_name, parameters, args));
}

// Each key is the name that get_event matches. It is written out apart from the C++ type, so
// renaming a class leaves its key as it was. A class without an entry here is unknown to a
// registry built with the default table.
EventClassTable GestureEvents::standard_classes() {
    return EventClassTable{
        {"ClickPressEvent", ClickPressEvent::event_class()},
        {"SingleHandExclusiveClickPressEvent", SingleHandExclusiveClickPressEvent::event_class()},
        {"KeyboardActiveEvent", KeyboardActiveEvent::event_class()},
        {"KeyboardClickEvent", KeyboardClickEvent::event_class()},
        {"PalmHeightChangeEvent", PalmHeightChangeEvent::event_class()},
        {"IdleStateChangeEvent", IdleStateChangeEvent::event_class()},
        {"HandActiveEvent", HandActiveEvent::event_class()},
        {"ScrollEvent", ScrollEvent::event_class()},
        {"ExtremityTriggerEvent", ExtremityTriggerEvent::event_class()},
        {"ZoomEvent", ZoomEvent::event_class()},
        {"ExerciseEvent", ExerciseEvent::event_class()},
        {"SmilingEvent", SmilingEvent::event_class()},
        {"NoseTrackingEvent", NoseTrackingEvent::event_class()},
        {"NoseDirectionTrackingEvent", NoseDirectionTrackingEvent::event_class()},
        {"OpenMouthEvent", OpenMouthEvent::event_class()},
        {"RaiseEyeBrowEvent", RaiseEyeBrowEvent::event_class()},
        {"GesturesActiveEvent", GesturesActiveEvent::event_class()},
    };
}

GestureEvents::GestureEvents(EventClassTable classes) : _events(std::move(classes)) {}

// The returned reference points into _events, so it must not outlive this registry.
const EventClass& GestureEvents::get_event(const std::string& name) const {
    const auto it = _events.find(name);
    if (it == _events.end()) throw RuntimeError("Attempt to get an undefined event :" + name);
    return it->second;
}

}  // namespace corvalo
