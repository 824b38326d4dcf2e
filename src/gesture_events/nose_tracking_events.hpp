#pragma once
// Nose tracking events: the nose drives the pointer.
//
// NoseTrackingEvent reports the nose point of the role "head" through "move" (x, y) in every frame in
// which its gesture nose_position_gesture is live. NoseDirectionTrackingEvent watches the four
// gestures of a nose outside the central box and reports through "move" (dx, dy) a displacement
// that grows with the nose's distance beyond the box edge: for each live direction,
// events/nose_tracking/scaling_factor x (|0.5 - c| - nose_box_percentage_size), c being the nose's
// x (right, left) or y (up, down); dx = left - right, dy = down - up.

#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo {

class NoseTrackingEvent : public SimpleGestureEvent {
public:
    // No parameters.
    static EventClass event_class();

    NoseTrackingEvent();

    // Calls move with the nose point's x and y, unchanged, from the gesture's newest position. A
    // position without a nose point fails with RuntimeError.
    void update() override;

protected:
    void _check_state() override;
};

class NoseDirectionTrackingEvent : public SimpleGestureEvent {
public:
    // No parameters.
    static EventClass event_class();

    // Reads events/nose_tracking/scaling_factor and nose_box_percentage_size (numbers); a missing
    // path fails with ConfigPathError.
    NoseDirectionTrackingEvent();

    // Calls move with this frame's displacement, also when it is 0.
    void update() override;

protected:
    void _check_state() override;

private:
    // The speed of one direction gesture: 0 when it is not live.
    double _speed(const std::string& gesture_name, std::size_t axis) const;

    const double _scaling_factor;
    const double _nose_box_percentage_size;
};

}  // namespace corvalo
