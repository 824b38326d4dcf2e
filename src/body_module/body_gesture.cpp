#include "body_module/body_gesture.hpp"

#include <iostream>

namespace corvalo {
namespace {

std::ostream* diagnostic_stream = &std::cout;

// The line comes before the read, so it is written also when the read fails.
HistoryBound announced_history_bound(const std::string& name) {
    *diagnostic_stream << "gesture type:  " << name << '\n';
    return Gesture::history_bound_from_config("modules/exercise/gestures_max_pos_queue");
}

}  // namespace

BodyGesture::BodyGesture(const std::string& name, PositionChecker position_checker, std::shared_ptr<PositionTracker> tracker)
    : Gesture(name, std::move(position_checker), std::move(tracker), announced_history_bound(name)) {}

void BodyGesture::use_diagnostics(std::ostream& diagnostics) { diagnostic_stream = &diagnostics; }

}  // namespace corvalo
