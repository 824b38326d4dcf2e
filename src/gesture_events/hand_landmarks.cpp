#include "gesture_events/hand_landmarks.hpp"

#include "core/errors.hpp"

namespace corvalo {

std::shared_ptr<const Position> newest_position(const Gesture& gesture, const std::string& event_name) {
    auto position = gesture.get_last_position();
    if (!position) throw RuntimeError(event_name + ": the gesture " + gesture.get_name() + " has no position");
    return position;
}

const Coordinates& hand_landmark(const Position& position, const std::string& name, const std::string& event_name) {
    const Coordinates* landmark = position.get_landmark(name);
    if (landmark == nullptr) throw RuntimeError(event_name + ": the hand position has no " + name + " landmark");
    return *landmark;
}

const HandMeasures& hand_measures(const Position& position, const std::string& event_name) {
    const auto* measures = dynamic_cast<const HandMeasures*>(&position);
    if (measures == nullptr) throw RuntimeError(event_name + ": the gesture's position is not a hand's");
    return *measures;
}

}  // namespace corvalo
