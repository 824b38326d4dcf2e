#pragma once
// Monitors through EnumDisplayMonitors and GetMonitorInfo, in the system's enumeration order.

#include "platform/monitors.hpp"

namespace corvalo::windows {

class WindowsMonitors : public Monitors {
public:
    // A monitor that goes away between enumeration and GetMonitorInfo is left out.
    std::vector<WorkArea> work_areas() override;
};

}  // namespace corvalo::windows
