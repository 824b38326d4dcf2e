#pragma once
// What hand events read from a live gesture's newest position: the position, its landmarks and its
// hand measures.

#include <memory>
#include <string>

#include "core/gesture.hpp"
#include "core/position.hpp"
#include "hand_module/hand_measures.hpp"

namespace corvalo {

// The newest position of `gesture`; RuntimeError naming `event_name` when it has none.
std::shared_ptr<const Position> newest_position(const Gesture& gesture, const std::string& event_name);

// The landmark's coordinates; RuntimeError naming `event_name` and the landmark when it is missing.
const Coordinates& hand_landmark(const Position& position, const std::string& name, const std::string& event_name);

// The position's hand measures; RuntimeError naming `event_name` when it is not a hand's position.
const HandMeasures& hand_measures(const Position& position, const std::string& event_name);

}  // namespace corvalo
