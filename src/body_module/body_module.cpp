/*
 * Ties the body's position, gesture and landmark detector types into the one ModuleKind that the
 * constructor passes to Module; the detector is given as a factory, so its models load only when
 * that is called.
 */
#include "body_module/body_module.hpp"

#include "body_module/body_gesture.hpp"
#include "body_module/body_landmark_detector.hpp"
#include "body_module/body_position.hpp"

namespace corvalo {

BodyModule::BodyModule() : Module(kind()) {}

ModuleKind BodyModule::kind() {
    ModuleKind kind;
    kind.position_class = position_class<BodyPosition>();
    kind.gesture_class = gesture_class<BodyGesture>();
    kind.landmark_detector_class = [] { return std::make_unique<BodyLandmarkDetector>(); };
    kind.tracker_names = {"body"};
    kind.pre_initialize = &BodyModule::pre_initialize;
    return kind;
}

}  // namespace corvalo
