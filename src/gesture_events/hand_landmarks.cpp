/*
 * Measures a hand in stages: newest_position fetches the position, hand_landmark picks a point
 * from it, and the distance functions build on hand_landmark, so a missing point raises the same
 * error everywhere. Landmarks are handed out by reference, so callers hold on to the position
 * while they read them.
 */
#include "gesture_events/hand_landmarks.hpp"

#include "core/errors.hpp"
#include "hand_module/hand_position.hpp"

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

double hand_landmarks_distance(const Position& position, const std::string& name1, const std::string& name2,
                               const std::string& event_name) {
    return dist(hand_landmark(position, name1, event_name), hand_landmark(position, name2, event_name));
}

// Events divide by this height to get measures that do not depend on how large the hand appears.
// It is 0 when both landmarks coincide, so a caller must rule that out before dividing.
double hand_palm_height(const Position& position, const std::string& event_name) {
    return hand_landmarks_distance(position, "middle_base", "wrist", event_name);
}

}  // namespace corvalo
