#pragma once
// HandGesture: a gesture of a hand, its position history bounded from the configuration.

#include <memory>
#include <string>

#include "core/gesture.hpp"

namespace corvalo {

class HandGesture : public Gesture {
public:
    // Reads modules/hand/gestures_max_pos_queue at every construction: null keeps every position,
    // n keeps the n newest. Fails naming the key when it is missing or not null nor at least 1.
    HandGesture(std::string name, PositionChecker position_checker, std::shared_ptr<PositionTracker> tracker);
};

}  // namespace corvalo
