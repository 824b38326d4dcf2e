/*
 * Watches the role "hand" with two events that share one pattern: the base class files reported
 * gestures into slots, _check_state derives _state from those slots, and update acts on it.
 * HandActiveEvent passes the palm centre on directly, while IdleStateChangeEvent counts updates
 * before it fires. Both constructors must create their slots, since the lookups with at() throw
 * for a slot that was never created.
 */
#include "gesture_events/hand_activity_events.hpp"

#include "core/errors.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

const std::string facing_camera = "facing_camera";
const std::string resting = "resting";

}  // namespace

EventClass HandActiveEvent::event_class() {
    EventClass event_class;
    event_class.construct = [](const KeywordArguments&) { return std::make_shared<HandActiveEvent>(); };
    event_class.trigger_types = {"move"};
    event_class.bodypart_types = NameSet{"hand"};
    return event_class;
}

HandActiveEvent::HandActiveEvent() : SimpleGestureEvent({facing_camera}, {"move"}, {"hand"}) {
    _gestures["hand"][facing_camera] = nullptr;
}

void HandActiveEvent::_check_state() { _state = _gestures.at("hand").at(facing_camera) != nullptr; }

// Dereferences the slot without a null test, so it may run only while _check_state has found a
// live gesture.
void HandActiveEvent::update() {
    const auto& gesture = _gestures.at("hand").at(facing_camera);
    const auto position = gesture->get_last_position();
    const Coordinates* palm_center = position ? position->get_landmark("palm_center") : nullptr;
    if (palm_center == nullptr || palm_center->size() < 2) {
        throw RuntimeError("HandActiveEvent: the position of " + gesture->get_bodypart_name() +
                           " has no palm_center landmark");
    }
    _call_trigger("move", {(*palm_center)[0], (*palm_center)[1]});
}

EventClass IdleStateChangeEvent::event_class() {
    EventClass event_class;
    event_class.parameters = {{"currently_idle", shape::boolean(), Json(false)}};
    event_class.construct = [](const KeywordArguments& args) {
        return std::make_shared<IdleStateChangeEvent>(args.boolean("currently_idle"));
    };
    event_class.trigger_types = {"active", "idle"};
    event_class.bodypart_types = NameSet{"hand"};
    return event_class;
}

IdleStateChangeEvent::IdleStateChangeEvent(bool currently_idle)
    : SimpleGestureEvent({facing_camera, resting}, {"active", "idle"}, {"hand"}),
      _currently_idle(currently_idle),
      _n_frames_for_switch(config_integer("events/idle_state_change/frames_for_switch")) {
    _gestures["hand"][resting] = nullptr;
    _gestures["hand"][facing_camera] = nullptr;
}

// An empty facing_camera slot is enough for idle, so a hand that leaves the picture needs no
// resting gesture. When both gestures are live, resting wins.
bool IdleStateChangeEvent::_observed_idle() const {
    const auto& slots = _gestures.at("hand");
    return slots.at(resting) != nullptr || slots.at(facing_camera) == nullptr;
}

void IdleStateChangeEvent::_check_state() {
    _state = _currently_idle != _observed_idle();
    // Only an observation that agrees with _currently_idle clears the count. A report that leaves
    // the hand in the differing state, such as resting starting after facing_camera ended, lets
    // the count run on.
    if (!_state) _frame_count = 0;
}

void IdleStateChangeEvent::update() {
    ++_frame_count;
    if (_frame_count != _n_frames_for_switch) return;
    // _currently_idle is fixed at construction, so one instance fires only one of its two
    // triggers. With a switch count of 3, the calls count 1, 2, 3 and the third one fires.
    _call_trigger(_currently_idle ? "active" : "idle");
    _state = false;
    _frame_count = 0;
}

}  // namespace corvalo
