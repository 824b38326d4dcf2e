/*
 * Turns the contents of body gesture slots into triggered, held, released and clear calls. For
 * each gesture the base class keeps a record whose state flag means that the gesture was noticed
 * and whose activated flag means that its trigger step was taken. _check_state notes filled slots
 * and update then walks the records through trigger, hold and release, so a new gesture fires only
 * after _check_state has seen it. The two derived events supply the arguments of each call through
 * the _fire hooks and count repetitions in their own ways.
 */
#include "gesture_events/body_events.hpp"

#include <algorithm>
#include <utility>

#include "core/errors.hpp"

namespace corvalo {
namespace {

const NameSet body_trigger_types = {"triggered", "held", "released", "clear"};
const std::string body_role = "body";
constexpr std::size_t extremity_suffix_length = 10;  // "_triggered"

NameSet name_set(const std::vector<std::string>& names) { return {names.begin(), names.end()}; }

// The names in their first order, each once.
std::vector<std::string> unique_in_order(const std::vector<std::string>& names) {
    // update walks the resulting list, so its order is the firing order and a duplicate would
    // handle the same record twice in one pass.
    std::vector<std::string> unique;
    for (const auto& name : names) {
        if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
    }
    return unique;
}

// "squat_down_triggered" gives "squat". Without an underscore, find returns npos and the whole
// text is kept.
std::string exercise_of(const std::string& gesture_type) { return gesture_type.substr(0, gesture_type.find('_')); }

std::string extremity_of(const std::string& gesture_type) {
    // The suffix is cut by length and not compared: "left_arm_triggered" has 18 characters and
    // keeps the first 8. The size test stops the unsigned subtraction from wrapping on shorter
    // names.
    if (gesture_type.size() <= extremity_suffix_length) return "";
    return gesture_type.substr(0, gesture_type.size() - extremity_suffix_length);
}

// The shared keywords surround those in `more`, which land between action_type and key.
std::vector<Keyword> body_event_parameters(const std::string& name_keyword, std::vector<Keyword> more) {
    std::vector<Keyword> parameters = {{name_keyword, shape::text(), std::nullopt},
                                       {"gesture_types", shape::texts(), std::nullopt},
                                       {"action_type", shape::text(), std::nullopt}};
    parameters.insert(parameters.end(), more.begin(), more.end());
    parameters.push_back({"key", shape::absent_or(shape::text()), Json()});
    parameters.push_back({"frames_for_press", shape::integer(), Json(3)});
    return parameters;
}

}  // namespace

BodyTriggerEvent::BodyTriggerEvent(const std::vector<std::string>& gesture_types, std::string action_type,
                                   std::optional<std::string> key, std::shared_ptr<const Clock> clock)
    : SimpleGestureEvent(name_set(gesture_types), body_trigger_types, {body_role}),
      _gesture_list(unique_in_order(gesture_types)),
      _action_type(std::move(action_type)),
      _key(std::move(key)),
      _clock(std::move(clock)) {
    const double now = _clock->seconds();
    for (const auto& gesture_type : _gesture_list) {
        // Each listed gesture gets its slot and its record here, which is what lets the at()
        // lookups in the other methods succeed.
        _gestures[body_role][gesture_type] = nullptr;
        _gesture_info_dict[gesture_type].last_time = now;
    }
}

bool BodyTriggerEvent::_slot_holds(const std::string& gesture_type) const {
    return _gestures.at(body_role).at(gesture_type) != nullptr;
}

void BodyTriggerEvent::_check_state() {
    _state = false;
    for (const auto& gesture_type : _gesture_list) {
        GestureRecord& record = _gesture_info_dict.at(gesture_type);
        // An activated record counts even when its slot is empty, which keeps the event active
        // until update has sent the release.
        if (_slot_holds(gesture_type) || record.activated) {
            record.state = true;
            _state = true;
        }
    }
}

void BodyTriggerEvent::update() {
    for (const auto& gesture_type : _gesture_list) {
        GestureRecord& record = _gesture_info_dict.at(gesture_type);
        // Noticed but not yet activated: this holds once per appearance, so a gesture that stays
        // in its slot does not trigger again.
        if (record.state && !record.activated) {
            record.activated = true;
            _fire_triggered(gesture_type, record);
        }
        // The same pass goes on to the release test, so a gesture whose slot emptied between
        // _check_state and update still gets both triggered and released.
        if (!record.activated) continue;
        if (!_slot_holds(gesture_type)) {
            // Both flags must be cleared before _check_state runs, since a record that is still
            // activated would set _state to true again.
            record.state = false;
            record.activated = false;
            _check_state();
            _fire_released(gesture_type, record, true);
            _stamp(record);
        } else if (_seconds_since_stamp(record) > held_interval_seconds) {
            _fire_held();
            // Restarts the wait, so held repeats with more than held_interval_seconds between
            // calls and not on each update.
            _stamp(record);
        }
    }
}

// Ends active gestures whatever their slots hold. The false passed to the hook marks them as not
// completed, and "clear" is called even when none was active.
void BodyTriggerEvent::force_deactivate() {
    for (const auto& gesture_type : _gesture_list) {
        GestureRecord& record = _gesture_info_dict.at(gesture_type);
        if (!record.activated) continue;
        record.activated = false;
        _fire_released(gesture_type, record, false);
        _stamp(record);
    }
    _call_trigger("clear");
}

TriggerValue BodyTriggerEvent::_key_value() const {
    // An empty value fills the key's place, so the argument list has the same length with and
    // without a key.
    if (!_key) return std::monostate{};
    return *_key;
}

EventClass ExerciseEvent::event_class() {
    EventClass event_class;
    event_class.parameters = body_event_parameters(
        "exercise_name", {{"count_to_activate", shape::integer(), Json(1)},
                          {"key_down_interval", shape::number(), Json(0.2)}});
    // No clock is passed, so the constructor's default one is used.
    event_class.construct = [](const KeywordArguments& args) {
        return std::make_shared<ExerciseEvent>(args.text("exercise_name"), args.texts("gesture_types"),
                                               args.text("action_type"), args.integer("count_to_activate"),
                                               args.optional_text("key"));
    };
    event_class.trigger_types = body_trigger_types;
    event_class.bodypart_types = NameSet{body_role};
    return event_class;
}

ExerciseEvent::ExerciseEvent(std::string exercise_name, const std::vector<std::string>& gesture_types,
                             std::string action_type, std::int64_t count_to_activate, std::optional<std::string> key,
                             std::shared_ptr<const Clock> clock)
    : BodyTriggerEvent(gesture_types, std::move(action_type), std::move(key), std::move(clock)),
      _exericise_name(std::move(exercise_name)),
      _count_to_activate(count_to_activate) {
    // _matching_count takes a remainder by this number, and 0 would be a division by zero.
    if (_count_to_activate < 1) {
        throw ValueError("ExerciseEvent: count_to_activate must be a whole number of at least 1, not " +
                         std::to_string(_count_to_activate));
    }
    _state = true;
}

// With a count of 3, repetitions 3, 6 and 9 match. The test for more than 0 is needed because 0 %
// 3 is also 0 and would match before the first repetition.
bool ExerciseEvent::_matching_count() const { return _repeats > 0 && _repeats % _count_to_activate == 0; }

void ExerciseEvent::_fire_triggered(const std::string& gesture_type, GestureRecord&) {
    // Repetitions are counted only while a triggered function is bound.
    if (!_is_bound("triggered")) return;
    // One counter serves all gesture types of the event. It is raised before the arguments are
    // built, so the first call reports repetition 1.
    ++_repeats;
    _call_trigger("triggered", {exercise_of(gesture_type), _matching_count(), _action_type, _repeats, _key_value()});
}

void ExerciseEvent::_fire_held() {
    // The count does not change here, so held and released repeat the match result of the latest
    // repetition.
    _call_trigger("held", {_matching_count(), _action_type, _key_value()});
}

void ExerciseEvent::_fire_released(const std::string&, GestureRecord&, bool) {
    _call_trigger("released", {_matching_count(), _action_type, _repeats, _key_value()});
}

EventClass ExtremityTriggerEvent::event_class() {
    EventClass event_class;
    event_class.parameters = body_event_parameters("extremity_name", {});
    event_class.construct = [](const KeywordArguments& args) {
        return std::make_shared<ExtremityTriggerEvent>(args.texts("gesture_types"), args.text("action_type"),
                                                       args.optional_text("key"));
    };
    event_class.trigger_types = body_trigger_types;
    event_class.bodypart_types = NameSet{body_role};
    return event_class;
}

ExtremityTriggerEvent::ExtremityTriggerEvent(const std::vector<std::string>& gesture_types, std::string action_type,
                                             std::optional<std::string> key, std::shared_ptr<const Clock> clock)
    : BodyTriggerEvent(gesture_types, std::move(action_type), std::move(key), std::move(clock)) {}

void ExtremityTriggerEvent::_fire_triggered(const std::string& gesture_type, GestureRecord& record) {
    if (!_is_bound("triggered")) return;
    // The number passed is that of the repetitions completed so far, as the current one is counted
    // only on its release.
    _call_trigger("triggered", {extremity_of(gesture_type), _action_type, record.repeats, _key_value()});
    // Starts the held interval at the trigger; otherwise it would run from an older stamp and held
    // could follow in the same update.
    _stamp(record);
}

void ExtremityTriggerEvent::_fire_held() { _call_trigger("held", {_action_type, _key_value()}); }

void ExtremityTriggerEvent::_fire_released(const std::string& gesture_type, GestureRecord& record, bool completed) {
    // A forced end leaves the count alone, and a normal release reports the number that includes
    // itself.
    if (completed) ++record.repeats;
    _call_trigger("released", {extremity_of(gesture_type), _action_type, record.repeats, _key_value()});
}

}  // namespace corvalo
