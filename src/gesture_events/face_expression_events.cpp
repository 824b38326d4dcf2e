#include "gesture_events/face_expression_events.hpp"

#include "core/errors.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

const NameSet face_expression_triggers = {"click", "press", "release"};
const std::string head_role = "head";

// Runs while the members are initialised, so an empty set or one with several names aborts the
// construction; the size check also makes dereferencing begin() valid.
const std::string& only_name(const NameSet& gesture_types) {
    if (gesture_types.size() != 1) {
        throw RuntimeError("A face expression event watches exactly one gesture, not " +
                           format_name_set(gesture_types));
    }
    return *gesture_types.begin();
}

template <typename Event>
EventClass face_expression_event_class() {
    EventClass event_class;
    event_class.parameters = {{"key", shape::any(), Json()}};
    event_class.construct = [](const KeywordArguments&) { return std::make_shared<Event>(); };
    event_class.trigger_types = face_expression_triggers;
    event_class.bodypart_types = NameSet{head_role};
    return event_class;
}

}  // namespace

MouthTriggerEvent::MouthTriggerEvent(const NameSet& gesture_types)
    : SimpleGestureEvent(gesture_types, face_expression_triggers, {head_role}),
      trigger_count(config_integer("events/mouth_events/trigger_count")),
      _gesture_type(only_name(gesture_types)) {
    _gestures[head_role][_gesture_type] = nullptr;
    config_integer("events/mouth_events/frames_for_press");  // a setting that must be there but has no effect
}

bool MouthTriggerEvent::_gesture_live() const { return _gestures.at(head_role).at(_gesture_type) != nullptr; }

void MouthTriggerEvent::_check_state() { _state = _gesture_live() || _click_held; }

void MouthTriggerEvent::update() {
    if (_state && !_click_held) {
        ++current_count;
        // With trigger_count 3, two live frames, a gap and one more live frame reach 3 and fire.
        // The test is for equality after the increment, so a trigger_count of 0 is never met.
        if (current_count == trigger_count) {
            _click_held = true;
            if (!_call_trigger("click")) _call_trigger("press");
        }
    }
    if (_click_held && !_gesture_live()) {
        _click_held = false;
        _state = false;
        current_count = 0;
        _call_trigger("release");
    }
}

void MouthTriggerEvent::force_deactivate() {
    // A count still short of trigger_count survives this early return.
    if (!_click_held) return;
    _click_held = false;
    current_count = 0;
    _call_trigger("release");
}

EventClass SmilingEvent::event_class() { return face_expression_event_class<SmilingEvent>(); }
SmilingEvent::SmilingEvent() : MouthTriggerEvent({"smiling_gesture"}) {}

EventClass OpenMouthEvent::event_class() { return face_expression_event_class<OpenMouthEvent>(); }
OpenMouthEvent::OpenMouthEvent() : MouthTriggerEvent({"open_mouth_gesture"}) {}

EventClass RaiseEyeBrowEvent::event_class() { return face_expression_event_class<RaiseEyeBrowEvent>(); }
RaiseEyeBrowEvent::RaiseEyeBrowEvent() : MouthTriggerEvent({"raise_eye_brow_gesture"}) {}

}  // namespace corvalo
