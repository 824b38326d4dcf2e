#pragma once
// The hand measures that events read from a live gesture's newest position.

#include <memory>
#include <string>

#include "core/gesture.hpp"
#include "core/position.hpp"

namespace corvalo {

// The newest position of `gesture`; RuntimeError naming `event_name` when it has none.
std::shared_ptr<const Position> newest_position(const Gesture& gesture, const std::string& event_name);

// The landmark's coordinates; RuntimeError naming `event_name` and the landmark when it is missing.
const Coordinates& hand_landmark(const Position& position, const std::string& name, const std::string& event_name);

// Euclidean distance of the two landmarks over all their coordinates.
double hand_landmarks_distance(const Position& position, const std::string& name1, const std::string& name2,
                               const std::string& event_name);

// The distance from middle_base to wrist.
double hand_palm_height(const Position& position, const std::string& event_name);

}  // namespace corvalo
