#pragma once
// Face expression events: one mouse-button action per held face expression.
//
// MouthTriggerEvent watches one head gesture of the role "head" and counts the frames in which it is
// live; in the frame in which the count reaches events/mouth_events/trigger_count it fires "click",
// or "press" when no click is bound, and in the first frame after the gesture has ended it fires
// "release" and starts counting anew. Only the release resets the count, so the frames of short
// activations add up. SmilingEvent, OpenMouthEvent and RaiseEyeBrowEvent name its gesture.

#include <cstdint>
#include <string>

#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo {

class MouthTriggerEvent : public SimpleGestureEvent {
public:
    // Reads events/mouth_events/trigger_count (a whole number; below 1 it never fires), then
    // events/mouth_events/frames_for_press (a whole number without effect). Fails with RuntimeError
    // unless `gesture_types` holds exactly one name.
    explicit MouthTriggerEvent(const NameSet& gesture_types);

    // Counts a live frame and fires click or press at the count; releases once the gesture is gone.
    void update() override;
    // Fires a bound release when a click or press is held; afterwards nothing is held.
    void force_deactivate() override;

protected:
    void _check_state() override;

private:
    bool _gesture_live() const;

    bool _click_held = false;
    const std::int64_t trigger_count;
    std::int64_t current_count = 0;
    std::string _gesture_type;
};

// The three registered classes take one parameter, key (any value, default null), which changes
// nothing.
class SmilingEvent : public MouthTriggerEvent {
public:
    static EventClass event_class();
    SmilingEvent();
};

class OpenMouthEvent : public MouthTriggerEvent {
public:
    static EventClass event_class();
    OpenMouthEvent();
};

class RaiseEyeBrowEvent : public MouthTriggerEvent {
public:
    static EventClass event_class();
    RaiseEyeBrowEvent();
};

}  // namespace corvalo
