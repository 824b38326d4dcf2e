#include "gesture_events/scroll_zoom_events.hpp"

#include <algorithm>
#include <cmath>

#include "gesture_events/hand_landmarks.hpp"
#include "hand_module/hand_measures.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

const std::string scroll_gesture = "scroll";
const std::string index_pinch = "index_pinch";

}  // namespace

EventClass ScrollEvent::event_class() {
    EventClass event_class;
    event_class.construct = [](const KeywordArguments&) { return std::make_shared<ScrollEvent>(); };
    event_class.trigger_types = {"scroll"};
    event_class.bodypart_types = NameSet{"hand"};
    return event_class;
}

ScrollEvent::ScrollEvent()
    : SimpleGestureEvent({scroll_gesture}, {"scroll"}, {"hand"}),
      _threshold(config_real("events/scroll/index_middle_distance_threshold")),
      _n_frames_for_switch(config_integer("events/scroll/frames_for_switch")) {
    _gestures["hand"][scroll_gesture] = nullptr;
}

void ScrollEvent::_check_state() { _state = _gestures.at("hand").at(scroll_gesture) != nullptr; }

bool ScrollEvent::_index_middle_together(const Position& position) const {
    const auto& hand = hand_measures(position, "ScrollEvent");
    const auto palm_height = hand.get_palm_height();
    if (!palm_height || *palm_height == 0) return false;
    return hand.get_landmarks_distance("index_tip", "middle_tip") / *palm_height < _threshold;
}

double ScrollEvent::_get_tip_and_upperj_diff(const Position& position) const {
    const double tip_y = hand_landmark(position, "middle_tip", "ScrollEvent").at(1);
    const double joint_y = hand_landmark(position, "middle_upperj", "ScrollEvent").at(1);
    return (tip_y - joint_y) / hand_measures(position, "ScrollEvent").get_palm_height().value();
}

double ScrollEvent::_get_avg_index_tip_y(const std::vector<std::shared_ptr<const Position>>& positions) {
    double sum = 0;
    for (const auto& position : positions) sum += hand_landmark(*position, "index_tip", "ScrollEvent").at(1);
    return sum / static_cast<double>(positions.size());
}

void ScrollEvent::update() {
    const auto& gesture = *_gestures.at("hand").at(scroll_gesture);
    // Returning before the position is read means that missing landmarks raise no error until the
    // gesture is old enough.
    if (static_cast<std::int64_t>(gesture.get_frames_held()) < _n_frames_for_switch) return;
    const auto position = newest_position(gesture, "ScrollEvent");
    if (!_index_middle_together(*position)) return;
    // The offset moves the neutral pose. With a palm height of 0.2, a tip 0.03 below the joint's y
    // gives -0.15 + 0.15 = 0 and is dropped; a tip 0.05 below it gives -0.25 + 0.15 = -0.1 and is
    // sent.
    const double speed = _get_tip_and_upperj_diff(*position) + speed_offset;
    if (std::abs(speed) < dead_band) return;
    _call_trigger("scroll", {speed});
}

EventClass ZoomEvent::event_class() {
    EventClass event_class;
    event_class.construct = [](const KeywordArguments&) { return std::make_shared<ZoomEvent>(); };
    event_class.trigger_types = {"zoom"};
    event_class.bodypart_types = NameSet{"dom_hand", "off_hand"};
    return event_class;
}

ZoomEvent::ZoomEvent()
    : SimpleGestureEvent({index_pinch}, {"zoom"}, {"dom_hand", "off_hand"}),
      _n_frames_for_switch(std::max(lowest_frames_for_switch, config_integer("events/scroll/frames_for_switch"))) {
    _gestures["dom_hand"][index_pinch] = nullptr;
    _gestures["off_hand"][index_pinch] = nullptr;
}

void ZoomEvent::_check_state() {
    const bool both_pinch =
        _gestures.at("dom_hand").at(index_pinch) != nullptr && _gestures.at("off_hand").at(index_pinch) != nullptr;
    // Compares with the old _state, so it must precede the assignment below. Resetting only on the
    // change to active keeps the distance when another report arrives mid-pinch; without the
    // reset, the first update would compare with an earlier pinch and could jump.
    if (both_pinch && !_state) _last_hands_dist.reset();
    _state = both_pinch;
}

// The younger pinch decides. Both slots must be live, as both are dereferenced.
std::int64_t ZoomEvent::_get_frames_held() const {
    return static_cast<std::int64_t>(std::min(_gestures.at("dom_hand").at(index_pinch)->get_frames_held(),
                                              _gestures.at("off_hand").at(index_pinch)->get_frames_held()));
}

std::optional<double> ZoomEvent::_get_hands_dist() const {
    const auto pos1 = newest_position(*_gestures.at("dom_hand").at(index_pinch), "ZoomEvent");
    const auto pos2 = newest_position(*_gestures.at("off_hand").at(index_pinch), "ZoomEvent");
    const double fingers_dist =
        dist(hand_landmark(*pos1, "index_tip", "ZoomEvent"), hand_landmark(*pos2, "index_tip", "ZoomEvent"));
    const auto palm_height1 = hand_measures(*pos1, "ZoomEvent").get_palm_height();
    const auto palm_height2 = hand_measures(*pos2, "ZoomEvent").get_palm_height();
    if (!palm_height1 || !palm_height2) return std::nullopt;
    const double tot_palm_height = *palm_height1 + *palm_height2;
    if (tot_palm_height == 0) return std::nullopt;
    return fingers_dist * 2 / tot_palm_height;
}

void ZoomEvent::update() {
    const auto hands_dist = _get_hands_dist();
    if (hands_dist && _last_hands_dist && _get_frames_held() >= _n_frames_for_switch) {
        const double speed = *hands_dist - *_last_hands_dist;
        if (std::abs(speed) > dead_band) _call_trigger("zoom", {speed});
    }
    // Stored on every update, even when nothing was sent, so small steps do not add up: a steady
    // change of 0.03 per update never zooms. Storing none also silences the next update, which
    // then has nothing to compare with.
    _last_hands_dist = hands_dist;
}

}  // namespace corvalo
