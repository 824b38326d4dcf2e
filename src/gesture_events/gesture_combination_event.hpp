#pragma once
// GesturesActiveEvent: fires "active" once when a combination of gestures, each wanted present or
// absent under its role, has held for frames_nr frames; again only after it broke and formed anew.
//
// The combination's age is the lowest frame count of its live gestures. A gesture wanted absent
// that ended adds the frames counted since it ended, so a combination formed by a gesture going
// away counts from that frame; a combination of absences only counts from there alone.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo {

// Role -> gesture name -> whether the gesture must be present (true) or absent (false).
using DesiredGestureStates = std::map<std::string, std::map<std::string, bool>>;

class GesturesActiveEvent : public SimpleGestureEvent {
public:
    // Parameters: desired_gesture_states (object of objects of booleans); frames_nr (integer,
    // default 1). The roles come from the arguments, so the class declares none.
    static EventClass event_class();

    // Watches every named gesture once, with a slot under each role that names it. A frames_nr
    // below 1 never fires.
    explicit GesturesActiveEvent(DesiredGestureStates desired_gesture_states, std::int64_t frames_nr = 1);

    // Fires active in the update in which the combination's age equals frames_nr.
    void update() override;
    void notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture) override;

protected:
    // True exactly when every slot's presence matches its wanted state.
    void _check_state() override;
    // The combination's age in frames; 0 when nothing counts.
    std::int64_t _get_frames_held() const;

private:
    bool _wanted_absent(const Gesture& gesture) const;

    const DesiredGestureStates _desired_gesture_states;
    const std::int64_t _n_frames_for_switch;
    // Updates since a gesture wanted absent last ended; none before any has ended.
    std::optional<std::int64_t> _frames_since_absence;
};

}  // namespace corvalo
