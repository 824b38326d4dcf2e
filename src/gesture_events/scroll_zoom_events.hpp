#pragma once
// Scroll and zoom events: wheel speeds from held hand gestures.
//
// ScrollEvent: while the role "hand" holds "scroll" with the index and middle fingertips together
// (closer than events/scroll/index_middle_distance_threshold palm heights), the bend of the middle
// finger's last joint plus 0.15 is passed to "scroll" in every frame, from the gesture's
// events/scroll/frames_for_switch-th frame on; a speed below 0.05 in magnitude is dropped.
//
// ZoomEvent: while "dom_hand" and "off_hand" both hold "index_pinch", the change of the distance of
// the index fingertips since the previous frame, in mean palm heights, is passed to "zoom" once
// both pinches are at least max(2, events/scroll/frames_for_switch) frames old and the change is
// above 0.05 in magnitude. The first update of each activation only records the distance.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo {

class ScrollEvent : public SimpleGestureEvent {
public:
    static constexpr double speed_offset = 0.15;
    static constexpr double dead_band = 0.05;

    // No parameters.
    static EventClass event_class();

    // Reads events/scroll/index_middle_distance_threshold and events/scroll/frames_for_switch; a
    // missing path fails with ConfigPathError, a value of the wrong kind with TypeError.
    ScrollEvent();

    void update() override;

    // The mean index_tip y of the positions, which must not be empty.
    static double _get_avg_index_tip_y(const std::vector<std::shared_ptr<const Position>>& positions);

protected:
    void _check_state() override;
    // The fingertips' distance below the threshold in palm heights; false for a palm height of 0 or
    // none.
    bool _index_middle_together(const Position& position) const;
    // (middle_tip y - middle_upperj y) / palm height, for a position whose fingertips are together.
    double _get_tip_and_upperj_diff(const Position& position) const;

private:
    const double _threshold;
    const std::int64_t _n_frames_for_switch;
};

class ZoomEvent : public SimpleGestureEvent {
public:
    static constexpr std::int64_t lowest_frames_for_switch = 2;
    static constexpr double dead_band = 0.05;

    // No parameters.
    static EventClass event_class();

    // Reads events/scroll/frames_for_switch (ConfigPathError when missing).
    ZoomEvent();

    void update() override;

protected:
    // Active while both pinches are live; becoming active forgets the recorded distance.
    void _check_state() override;
    std::int64_t _get_frames_held() const;
    // The index fingertips' distance over the mean palm height; none when a palm height is none or
    // their total is 0.
    std::optional<double> _get_hands_dist() const;

private:
    const std::int64_t _n_frames_for_switch;
    std::optional<double> _last_hands_dist;
};

}  // namespace corvalo
