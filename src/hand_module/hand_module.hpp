#pragma once
// HandModule: the recogniser of the user's two hands, "Left" and "Right".

#include "core/module.hpp"

namespace corvalo {

class HandModule : public Module {
public:
    // Loads the hand tracker; fails when its configuration or model files are unusable.
    HandModule();

    // HandPosition, HandGesture, HandLandmarkDetector and the trackers "Left" and "Right".
    static ModuleKind kind();
};

}  // namespace corvalo
