#include "hand_module/hand_module.hpp"

#include "hand_module/hand_gesture.hpp"
#include "hand_module/hand_landmark_detector.hpp"
#include "hand_module/hand_position.hpp"

namespace corvalo {

HandModule::HandModule() : Module(kind()) {}

ModuleKind HandModule::kind() {
    ModuleKind kind;
    kind.position_class = position_class<HandPosition>();
    kind.gesture_class = gesture_class<HandGesture>();
    kind.landmark_detector_class = [] { return std::make_unique<HandLandmarkDetector>(); };
    kind.tracker_names = {"Right", "Left"};
    kind.pre_initialize = &HandModule::pre_initialize;
    return kind;
}

}  // namespace corvalo
