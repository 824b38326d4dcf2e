#include "gesture_events/nose_tracking_events.hpp"

#include <cmath>

#include "core/errors.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

const std::string head_role = "head";
const std::string nose_position = "nose_position_gesture";
const std::string nose_right = "nose_right_gesture";
const std::string nose_left = "nose_left_gesture";
const std::string nose_up = "nose_up_gesture";
const std::string nose_down = "nose_down_gesture";
constexpr std::size_t x_axis = 0;
constexpr std::size_t y_axis = 1;
constexpr double picture_centre = 0.5;

// The nose point [x, y] of the gesture's newest position.
const Coordinates& nose_point_of(const Gesture& gesture) {
    const auto position = gesture.get_last_position();
    const Coordinates* nose = position ? position->get_landmark("nose_point") : nullptr;
    // Both axes are indexed without a check later on, so a point with fewer than two coordinates
    // is rejected here.
    if (nose == nullptr || nose->size() < 2) {
        throw RuntimeError("Nose tracking: the position of " + gesture.get_bodypart_name() + " has no nose_point");
    }
    return *nose;
}

EventClass nose_event_class(std::function<std::shared_ptr<GestureEvent>()> make) {
    EventClass event_class;
    // The factory is moved into the lambda because the returned EventClass outlives this
    // function's parameter. Keyword arguments are ignored.
    event_class.construct = [make = std::move(make)](const KeywordArguments&) { return make(); };
    event_class.trigger_types = {"move"};
    event_class.bodypart_types = NameSet{head_role};
    return event_class;
}

}  // namespace

EventClass NoseTrackingEvent::event_class() {
    return nose_event_class([] { return std::make_shared<NoseTrackingEvent>(); });
}

NoseTrackingEvent::NoseTrackingEvent() : SimpleGestureEvent({nose_position}, {"move"}, {head_role}) {
    _gestures[head_role][nose_position] = nullptr;
}

void NoseTrackingEvent::_check_state() { _state = _gestures.at(head_role).at(nose_position) != nullptr; }

// Needs a live gesture: the slot is dereferenced without a null test.
void NoseTrackingEvent::update() {
    const Coordinates& nose = nose_point_of(*_gestures.at(head_role).at(nose_position));
    _call_trigger("move", {nose[x_axis], nose[y_axis]});
}

EventClass NoseDirectionTrackingEvent::event_class() {
    return nose_event_class([] { return std::make_shared<NoseDirectionTrackingEvent>(); });
}

NoseDirectionTrackingEvent::NoseDirectionTrackingEvent()
    : SimpleGestureEvent({nose_up, nose_down, nose_left, nose_right}, {"move"}, {head_role}),
      _scaling_factor(config_real("events/nose_tracking/scaling_factor")),
      _nose_box_percentage_size(config_real("events/nose_tracking/nose_box_percentage_size")) {
    for (const auto& name : {nose_right, nose_left, nose_up, nose_down}) _gestures[head_role][name] = nullptr;
}

void NoseDirectionTrackingEvent::_check_state() {
    _state = false;
    // One live direction is enough to be active; the other three may be empty, since _speed yields
    // 0 for them.
    for (const auto& [name, gesture] : _gestures.at(head_role)) _state = _state || gesture != nullptr;
}

double NoseDirectionTrackingEvent::_speed(const std::string& gesture_name, std::size_t axis) const {
    const auto& gesture = _gestures.at(head_role).at(gesture_name);
    // Must come before nose_point_of, which needs a gesture to read from.
    if (gesture == nullptr) return 0.0;
    const double c = nose_point_of(*gesture)[axis];
    // With a scaling factor of 10 and a box size of 0.1, a nose at 0.8 gives 10 x (0.3 - 0.1) = 2.
    // A nose at 0.2 gives 2 as well, because abs drops the side.
    return _scaling_factor * (std::abs(picture_centre - c) - _nose_box_percentage_size);
}

void NoseDirectionTrackingEvent::update() {
    // In the order the gestures are stored, so a position without a nose point fails on the first.
    const double right = _speed(nose_right, x_axis);
    const double left = _speed(nose_left, x_axis);
    const double up = _speed(nose_up, y_axis);
    const double down = _speed(nose_down, y_axis);
    _call_trigger("move", {left - right, down - up});
}

}  // namespace corvalo
