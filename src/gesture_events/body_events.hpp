#pragma once
// The body's events: ExerciseEvent counts exercise repetitions, ExtremityTriggerEvent reports an
// extremity reaching its spot. Both watch a list of body gestures of the role "body", in order:
// in the first update after a gesture has started they fire "triggered", while it lasts "held" at
// most every 0.2 s, in the first update after it has ended "released"; on removal they release
// what is still taken up and fire "clear". Every call but "clear" carries the definition's action
// type and key unchanged.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo {

// The shared state machine of the body events; the subclasses choose what the triggers carry.
class BodyTriggerEvent : public SimpleGestureEvent {
public:
    static constexpr double held_interval_seconds = 0.2;

    // For each watched gesture in order: takes up a new one, then releases it when its slot is
    // empty, or fires held when more than held_interval_seconds have passed since its stamp.
    void update() override;
    // Releases every gesture taken up (without completing it), then fires clear.
    void force_deactivate() override;

protected:
    struct GestureRecord {
        bool state = false;      // seen live since its last release
        bool activated = false;  // taken up and not yet released
        double last_time = 0;    // the stamp the held interval is measured from
        std::int64_t repeats = 0;
    };

    // Watches `gesture_types` (in this order) for the role "body". Times come from `clock`.
    BodyTriggerEvent(const std::vector<std::string>& gesture_types, std::string action_type,
                     std::optional<std::string> key, std::shared_ptr<const Clock> clock);

    // A record is live while its slot holds a gesture or it is taken up; the event while any is.
    void _check_state() override;

    virtual void _fire_triggered(const std::string& gesture_type, GestureRecord& record) = 0;
    virtual void _fire_held() = 0;
    // `completed`: the gesture has ended (not the event been removed).
    virtual void _fire_released(const std::string& gesture_type, GestureRecord& record, bool completed) = 0;

    void _stamp(GestureRecord& record) const { record.last_time = _clock->seconds(); }
    double _seconds_since_stamp(const GestureRecord& record) const { return _clock->seconds() - record.last_time; }
    TriggerValue _key_value() const;

    const std::vector<std::string> _gesture_list;
    const std::string _action_type;
    const std::optional<std::string> _key;
    std::map<std::string, GestureRecord> _gesture_info_dict;

private:
    bool _slot_holds(const std::string& gesture_type) const;

    std::shared_ptr<const Clock> _clock;
};

class ExerciseEvent : public BodyTriggerEvent {
public:
    // Parameters: exercise_name, gesture_types, action_type (required); count_to_activate (1),
    // key_down_interval (0.2, no effect), key (none), frames_for_press (3, no effect).
    static EventClass event_class();

    // Active from construction. A count_to_activate below 1 fails with ValueError.
    ExerciseEvent(std::string exercise_name, const std::vector<std::string>& gesture_types, std::string action_type,
                  std::int64_t count_to_activate = 1, std::optional<std::string> key = std::nullopt,
                  std::shared_ptr<const Clock> clock = steady_clock());

    const std::string& get_exercise_name() const { return _exericise_name; }

protected:
    // When triggered is bound: counts the repetition and fires (exercise, matching_count,
    // action_type, repeats, key); the exercise is the gesture name up to its first "_".
    void _fire_triggered(const std::string& gesture_type, GestureRecord& record) override;
    // (matching_count, action_type, key).
    void _fire_held() override;
    // (matching_count, action_type, repeats, key).
    void _fire_released(const std::string& gesture_type, GestureRecord& record, bool completed) override;

private:
    // Whether the repetitions so far are a positive multiple of count_to_activate.
    bool _matching_count() const;

    const std::string _exericise_name;
    const std::int64_t _count_to_activate;
    std::int64_t _repeats = 0;
};

class ExtremityTriggerEvent : public BodyTriggerEvent {
public:
    // Parameters: extremity_name (no effect), gesture_types, action_type (required); key (none),
    // frames_for_press (3, no effect).
    static EventClass event_class();

    ExtremityTriggerEvent(const std::vector<std::string>& gesture_types, std::string action_type,
                          std::optional<std::string> key = std::nullopt,
                          std::shared_ptr<const Clock> clock = steady_clock());

protected:
    // The extremity is the gesture name less its last 10 characters. When triggered is bound:
    // fires (extremity, action_type, completed triggers, key) and stamps.
    void _fire_triggered(const std::string& gesture_type, GestureRecord& record) override;
    // (action_type, key).
    void _fire_held() override;
    // A completed trigger is counted first; fires (extremity, action_type, completed triggers, key).
    void _fire_released(const std::string& gesture_type, GestureRecord& record, bool completed) override;
};

}  // namespace corvalo
