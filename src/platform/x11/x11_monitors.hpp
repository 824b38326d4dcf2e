#pragma once
// Monitors on X11: the active XRandR monitors in the server's order (the whole screen when XRandR
// reports none), each cut to the window manager's _NET_WORKAREA of the current desktop where that
// leaves some of it.

#include "platform/monitors.hpp"
#include "platform/x11/x11_connection.hpp"

namespace corvalo::x11 {

class X11Monitors : public Monitors {
public:
    explicit X11Monitors(X11Connection& connection) : connection_(connection) {}
    std::vector<WorkArea> work_areas() override;

private:
    X11Connection& connection_;
};

// `monitor` cut to `work_area`, or `monitor` itself when they do not overlap.
WorkArea cut_to_work_area(const WorkArea& monitor, const WorkArea& work_area);

}  // namespace corvalo::x11
