#pragma once
// BodyGesture: a gesture of the body, its position history bounded from the configuration.

#include <memory>
#include <ostream>
#include <string>

#include "core/gesture.hpp"

namespace corvalo {

class BodyGesture : public Gesture {
public:
    // Writes "gesture type:  " and the name as one line to the diagnostic stream, then reads
    // modules/exercise/gestures_max_pos_queue at every construction: null keeps every position,
    // n keeps the n newest. Fails naming the key when it is missing or not null nor at least 1.
    BodyGesture(const std::string& name, PositionChecker position_checker, std::shared_ptr<PositionTracker> tracker);

    // Test seam: the stream of the diagnostic lines (standard output unless set).
    static void use_diagnostics(std::ostream& diagnostics);
};

}  // namespace corvalo
