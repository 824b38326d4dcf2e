#pragma once
// The monitors of the desktop and their work areas.

#include <vector>

namespace corvalo {

// A monitor's work area (the monitor less task bars and docked bars) in desktop pixels; right and
// bottom are exclusive. A monitor left of or above the primary one has negative coordinates.
struct WorkArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const WorkArea&) const = default;
};

class Monitors {
public:
    virtual ~Monitors() = default;
    // The work area of every monitor, in the system's enumeration order, read at the call.
    virtual std::vector<WorkArea> work_areas() = 0;
};

}  // namespace corvalo
