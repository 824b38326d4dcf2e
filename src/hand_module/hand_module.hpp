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

    // HandModule's one-time class set-up, with a flag of its own.
    static void pre_initialize() { pre_initialize_class<HandModule>(); }
    static inline bool _pre_initialized = false;
};

}  // namespace corvalo
