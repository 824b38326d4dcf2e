#pragma once
// BodyModule: the recogniser of the user's whole body, "body".

#include "core/module.hpp"

namespace corvalo {

class BodyModule : public Module {
public:
    // Loads the pose tracker; fails naming a model file that is missing or damaged.
    BodyModule();

    // BodyPosition, BodyGesture, BodyLandmarkDetector and the tracker "body".
    static ModuleKind kind();

    // BodyModule's one-time class set-up, with a flag of its own.
    static void pre_initialize() { pre_initialize_class<BodyModule>(); }
    static inline bool _pre_initialized = false;
};

}  // namespace corvalo
