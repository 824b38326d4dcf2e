/*
 * Bundles the head's position, gesture and detector choices into one ModuleKind, which the
 * constructor hands to the Module base.
 */
#include "head_module/head_module.hpp"

#include "head_module/head_gesture.hpp"
#include "head_module/head_landmark_detector.hpp"
#include "head_module/head_position.hpp"

namespace corvalo {

HeadModule::HeadModule() : Module(kind()) {}

ModuleKind HeadModule::kind() {
    ModuleKind kind;
    kind.position_class = position_class<HeadPosition>();
    kind.gesture_class = gesture_class<HeadGesture>();
    // Deferred in a lambda, so building a kind loads no model file; calling it does.
    kind.landmark_detector_class = [] { return std::make_unique<HeadLandmarkDetector>(); };
    kind.tracker_names = {"head"};
    kind.pre_initialize = &HeadModule::pre_initialize;
    return kind;
}

}  // namespace corvalo
