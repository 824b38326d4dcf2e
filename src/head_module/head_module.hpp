#pragma once
// HeadModule: the recogniser of the user's face, "head".

#include "core/module.hpp"

namespace corvalo {

class HeadModule : public Module {
public:
    // Loads the face detector and shape model; fails when the model file or the camera size is
    // unusable.
    HeadModule();

    // HeadPosition, HeadGesture, HeadLandmarkDetector and the tracker "head".
    static ModuleKind kind();
};

}  // namespace corvalo
