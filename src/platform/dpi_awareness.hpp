#pragma once
// Declares the process DPI-aware, so monitors, cursor and touch points are physical pixels.

namespace corvalo {

class DpiAwareness {
public:
    virtual ~DpiAwareness() = default;
    // Called once at start-up, before the camera or any window is opened.
    virtual void set_process_dpi_aware() = 0;
};

}  // namespace corvalo
