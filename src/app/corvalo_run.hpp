#pragma once
// The whole life of the program: static data, the four long-lived objects, the frame loop, closing.

#include <functional>
#include <iosfwd>
#include <memory>

#include "platform/platform.hpp"
#include "tools/frame_source.hpp"

namespace corvalo {

struct RunSetup {
    // The desktop back end, made after the configuration is loaded.
    PlatformFactory make_platform;
    // The picture source, opened after the static data are loaded.
    std::function<std::unique_ptr<FrameSource>()> open_frame_source;
};

// The webcam and the desktop of the machine the program runs on.
RunSetup desktop_run_setup();

// Runs until the window is closed, SIGINT or SIGTERM arrives, or a recorded source ends, and
// returns 0; a camera that stalls leaves the window live, and these still end the run. One pass of
// the frame loop per frame the source gives. An error ends the run with its message written to
// `errors` and returns 1. Either way the current mode's events are removed (releasing held buttons
// and keys) and the frame source is closed before returning.
int run_corvalo(const RunSetup& setup, std::ostream& errors);

}  // namespace corvalo
