/*
 * Gathers monitor handles first, then asks for each one's work area, skipping those whose query
 * fails.
 */
#include "platform/windows/windows_monitors.hpp"

#include "platform/windows/windows_api.hpp"

namespace corvalo::windows {
namespace {

// `handles` carries the address of the caller's vector; returning TRUE continues the enumeration.
BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM handles) {
    reinterpret_cast<std::vector<HMONITOR>*>(handles)->push_back(monitor);
    return TRUE;
}

}  // namespace

std::vector<WorkArea> WindowsMonitors::work_areas() {
    std::vector<HMONITOR> handles;
    EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&handles));
    std::vector<WorkArea> areas;
    for (const HMONITOR handle : handles) {
        MONITORINFO info{};
        // Windows requires the structure size to be set before the call.
        info.cbSize = sizeof(info);
        if (!GetMonitorInfoW(handle, &info)) continue;
        // The work area leaves out the taskbar; coordinates can be negative left of or above the
        // primary monitor.
        const RECT& work = info.rcWork;
        areas.push_back({static_cast<int>(work.left), static_cast<int>(work.top), static_cast<int>(work.right),
                         static_cast<int>(work.bottom)});
    }
    return areas;
}

}  // namespace corvalo::windows
