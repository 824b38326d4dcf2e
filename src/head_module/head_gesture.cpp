/*
 * Passes its arguments to Gesture, adding a history bound that is looked up anew for each gesture
 * built.
 */
#include "head_module/head_gesture.hpp"

namespace corvalo {

HeadGesture::HeadGesture(std::string name, PositionChecker position_checker, std::shared_ptr<PositionTracker> tracker)
    : Gesture(std::move(name), std::move(position_checker), std::move(tracker),
              Gesture::history_bound_from_config("modules/head/gestures_max_pos_queue")) {}

}  // namespace corvalo
