#include "gesture_events/palm_height_change_event.hpp"

#include "gesture_events/hand_landmarks.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

const std::string facing_camera = "facing_camera";

}  // namespace

EventClass PalmHeightChangeEvent::event_class() {
    EventClass event_class;
    event_class.parameters = {{"active_level", shape::absent_or(shape::integer()), Json(nullptr)}};
    event_class.construct = [](const KeywordArguments& args) {
        return std::make_shared<PalmHeightChangeEvent>(args.optional_integer("active_level"));
    };
    event_class.trigger_types = {"level_change"};
    event_class.bodypart_types = NameSet{"hand"};
    return event_class;
}

PalmHeightChangeEvent::PalmHeightChangeEvent(std::optional<std::int64_t> active_level)
    : SimpleGestureEvent({facing_camera}, {"level_change"}, {"hand"}),
      _palm_height_levels(config_reals("events/palm_height_change/levels")),
      _n_frames_for_switch(config_integer("events/palm_height_change/frames_for_switch")),
      _active_level(active_level),
      _prev_level(active_level) {
    _gestures["hand"][facing_camera] = nullptr;
}

void PalmHeightChangeEvent::_check_state() { _state = _gestures.at("hand").at(facing_camera) != nullptr; }

std::optional<std::int64_t> PalmHeightChangeEvent::_get_level() const {
    const auto position = newest_position(*_gestures.at("hand").at(facing_camera), "PalmHeightChangeEvent");
    const auto palm_height = hand_measures(*position, "PalmHeightChangeEvent").get_palm_height();
    if (!palm_height) return std::nullopt;
    const auto bound_count = static_cast<std::int64_t>(_palm_height_levels.size());
    for (std::int64_t i = 0; i < bound_count; ++i) {
        if (*palm_height < _palm_height_levels[static_cast<std::size_t>(i)]) return i - 1;
    }
    return bound_count - 1;
}

void PalmHeightChangeEvent::update() {
    const auto measured_level = _get_level();
    if (!measured_level) return;
    const std::int64_t level = *measured_level;
    if (!_state || _active_level == level) {
        _frame_count = 0;
        return;
    }
    if (_prev_level != level) _frame_count = 0;
    ++_frame_count;
    if (_frame_count == _n_frames_for_switch) {
        _call_trigger("level_change", {level});
        _active_level = level;
    }
    _prev_level = level;
}

void PalmHeightChangeEvent::force_deactivate() { _call_trigger("level_change"); }

}  // namespace corvalo
