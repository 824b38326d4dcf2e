#pragma once
// Hand activity events: whether the hand is present and turned to the camera.
//
// HandActiveEvent reports the palm centre of the role "hand" through "move" (x, y) in every frame in
// which its gesture "facing_camera" is live. IdleStateChangeEvent fires "idle" (or "active", when
// built for the idle state) once the hand has been observed in the other state for
// events/idle_state_change/frames_for_switch consecutive frames; the hand counts as idle while it
// is "resting" or not "facing_camera".

#include <cstdint>

#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo {

class HandActiveEvent : public SimpleGestureEvent {
public:
    // No parameters.
    static EventClass event_class();

    HandActiveEvent();

    // Calls move with the palm centre's x and y, unchanged, from the gesture's newest position.
    // A position without a palm centre of at least two coordinates fails with RuntimeError.
    void update() override;

protected:
    void _check_state() override;
};

class IdleStateChangeEvent : public SimpleGestureEvent {
public:
    // Parameter: currently_idle (boolean, default false).
    static EventClass event_class();

    // Reads events/idle_state_change/frames_for_switch; a missing path fails with ConfigPathError.
    // A count below 1 is accepted and never fires.
    explicit IdleStateChangeEvent(bool currently_idle = false);

    // Counts one frame of the differing observation; at exactly frames_for_switch it fires the
    // trigger and becomes inactive with the count back at 0.
    void update() override;

protected:
    void _check_state() override;

private:
    bool _observed_idle() const;

    const bool _currently_idle;
    const std::int64_t _n_frames_for_switch;
    std::int64_t _frame_count = 0;
};

}  // namespace corvalo
