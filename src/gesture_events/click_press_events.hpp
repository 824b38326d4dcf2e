#pragma once
// Click and press events: one mouse-button action per gesture of the hand.
//
// ClickPressEvent watches one gesture of the role "hand". In the gesture's first frame it fires
// "click", or "press" when no click is bound; in the frame in which the gesture ends it fires
// "release". SingleHandExclusiveClickPressEvent stays inactive while the role "off_hand" makes the
// same gesture, so a gesture of both hands never clicks, not even when the off hand lets go first
// (the hand must begin the gesture anew); a release held back meanwhile comes once the off hand's
// gesture has ended too.

#include <cstdint>
#include <memory>
#include <string>

#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo {

class ClickPressEvent : public SimpleGestureEvent {
public:
    // Parameters: gesture_type (text); additional_bodypart_types (texts, default empty).
    static EventClass event_class();

    // Roles: "hand" and the additional ones, for which a subclass adds slots of its own. Reads
    // events/click_press/frames_for_press; a missing path fails with ConfigPathError.
    explicit ClickPressEvent(const std::string& gesture_type, const NameSet& additional_bodypart_types = {});

    // Fires click (or press) once per gesture, then release in the frame in which the hand's slot
    // is found empty, which ends the activity.
    void update() override;
    // Fires a bound release when a click or press is held; afterwards nothing is held.
    void force_deactivate() override;

protected:
    void _check_state() override;
    bool _hand_holds_gesture() const;

    const std::string _gesture_type;
    // A click or press was fired for the current gesture and its release is still due.
    bool _click_held = false;
    // The configured press length in frames; the edges of the gesture alone decide the triggers.
    const std::int64_t _frames_for_press;
};

class SingleHandExclusiveClickPressEvent : public ClickPressEvent {
public:
    // Parameter: gesture_type (text).
    static EventClass event_class();

    // Roles "hand" and "off_hand", each with a slot for the gesture.
    explicit SingleHandExclusiveClickPressEvent(const std::string& gesture_type);

protected:
    void _check_state() override;

private:
    // The hand's gesture while the off hand held the same gesture too; it never clicks.
    std::shared_ptr<const Gesture> _shared_gesture;
};

}  // namespace corvalo
