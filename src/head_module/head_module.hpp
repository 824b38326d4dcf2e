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

    // HeadModule's one-time class set-up, with a flag of its own.
    static void pre_initialize() { pre_initialize_class<HeadModule>(); }
    static inline bool _pre_initialized = false;
};

}  // namespace corvalo
