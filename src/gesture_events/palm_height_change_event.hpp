#pragma once
// PalmHeightChangeEvent: sorts the palm height of the role "hand" (while "facing_camera" is live)
// into levels by ascending lower bounds and reports a new level through "level_change" once it has
// held for events/palm_height_change/frames_for_switch counting updates. Removal calls
// "level_change" without a level.

#include <cstdint>
#include <optional>
#include <vector>

#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo {

class PalmHeightChangeEvent : public SimpleGestureEvent {
public:
    // Parameter: active_level (integer or none, default none), the level that counts as reported.
    static EventClass event_class();

    // Reads events/palm_height_change/levels (an array of numbers) and then
    // events/palm_height_change/frames_for_switch (an integer); ConfigPathError when missing,
    // TypeError when of the wrong kind. A count below 1 never reports.
    explicit PalmHeightChangeEvent(std::optional<std::int64_t> active_level = std::nullopt);

    // Counts updates at a level other than the active one; at exactly frames_for_switch
    // consecutive ones at the same level it reports that level. The count pauses while inactive.
    void update() override;
    void force_deactivate() override;

protected:
    void _check_state() override;
    // The index of the bound before the first bound above the palm height: -1 below the first
    // bound, the last index at or above the last one; none without a palm height, and the frame
    // then leaves the count as it is.
    std::optional<std::int64_t> _get_level() const;

private:
    const std::vector<double> _palm_height_levels;
    const std::int64_t _n_frames_for_switch;
    std::optional<std::int64_t> _active_level;
    std::optional<std::int64_t> _prev_level;
    std::int64_t _frame_count = 0;
};

}  // namespace corvalo
