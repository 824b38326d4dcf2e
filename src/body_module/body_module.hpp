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
};

}  // namespace corvalo
