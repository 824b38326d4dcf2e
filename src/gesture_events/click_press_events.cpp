/*
 * Turns the life of one hand gesture into a click or press and a later release. The slots in
 * _gestures say whether a gesture is live, _check_state derives _state from them, and update acts
 * on _state and _click_held. _click_held is set before the first trigger and cleared before the
 * release, so the two come as a pair. The exclusive variant changes just the rule for _state and
 * adds a slot for the off hand; it inherits update and force_deactivate.
 */
#include "gesture_events/click_press_events.hpp"

#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

const NameSet click_press_triggers = {"click", "press", "release"};

NameSet with_hand_role(NameSet roles) {
    roles.insert("hand");
    return roles;
}

}  // namespace

EventClass ClickPressEvent::event_class() {
    EventClass event_class;
    event_class.parameters = {{"gesture_type", shape::text(), std::nullopt},
                              {"additional_bodypart_types", shape::texts(), Json::array()}};
    event_class.construct = [](const KeywordArguments& args) {
        return std::make_shared<ClickPressEvent>(args.text("gesture_type"), args.text_set("additional_bodypart_types"));
    };
    event_class.trigger_types = click_press_triggers;
    event_class.bodypart_types = NameSet{"hand"};
    return event_class;
}

ClickPressEvent::ClickPressEvent(const std::string& gesture_type, const NameSet& additional_bodypart_types)
    : SimpleGestureEvent({gesture_type}, click_press_triggers, with_hand_role(additional_bodypart_types)),
      _gesture_type(gesture_type),
      _frames_for_press(config_integer("events/click_press/frames_for_press")) {
    _gestures["hand"][_gesture_type] = nullptr;
}

bool ClickPressEvent::_hand_holds_gesture() const { return _gestures.at("hand").at(_gesture_type) != nullptr; }

// The held flag keeps the event active after the slot has emptied, so that the release is still
// due in update.
void ClickPressEvent::_check_state() { _state = _hand_holds_gesture() || _click_held; }

void ClickPressEvent::update() {
    if (_state && !_click_held) {
        _click_held = true;
        if (!_call_trigger("click")) _call_trigger("press");
    }
    if (_click_held && !_hand_holds_gesture()) {
        _click_held = false;
        _state = false;
        _call_trigger("release");
    }
}

void ClickPressEvent::force_deactivate() {
    if (!_click_held) return;
    _click_held = false;
    _call_trigger("release");
}

EventClass SingleHandExclusiveClickPressEvent::event_class() {
    EventClass event_class;
    event_class.parameters = {{"gesture_type", shape::text(), std::nullopt}};
    event_class.construct = [](const KeywordArguments& args) {
        return std::make_shared<SingleHandExclusiveClickPressEvent>(args.text("gesture_type"));
    };
    event_class.trigger_types = click_press_triggers;
    event_class.bodypart_types = NameSet{"hand", "off_hand"};
    return event_class;
}

SingleHandExclusiveClickPressEvent::SingleHandExclusiveClickPressEvent(const std::string& gesture_type)
    : ClickPressEvent(gesture_type, {"off_hand"}) {
    _gestures["off_hand"][_gesture_type] = nullptr;
}

// Gestures are compared by pointer. With no click held and both hands holding the gesture, the
// hand's gesture A is remembered; when the off hand lets go, A still equals _shared_gesture and
// _state stays false, while a new gesture B differs and sets it. Owning A here also keeps its
// address from being reused for B.
void SingleHandExclusiveClickPressEvent::_check_state() {
    const auto& hand_gesture = _gestures.at("hand").at(_gesture_type);
    const bool off_hand_holds_gesture = _gestures.at("off_hand").at(_gesture_type) != nullptr;
    if (!hand_gesture) {
        _shared_gesture.reset();
    } else if (off_hand_holds_gesture) {
        _shared_gesture = hand_gesture;
    }
    const bool hand_begins_alone = hand_gesture && hand_gesture != _shared_gesture;
    _state = !off_hand_holds_gesture && (hand_begins_alone || _click_held);
}

}  // namespace corvalo
