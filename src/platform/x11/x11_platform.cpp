/*
 * Chooses the X display from the DISPLAY environment variable and builds the X11 platform on it.
 */
#include "platform/x11/x11_platform.hpp"

#include <cstdlib>

#include "core/errors.hpp"
#include "platform/desktop_platform.hpp"

namespace corvalo {
namespace x11 {

std::unique_ptr<Platform> make_x11_platform(const char* display_name) {
    // The null test must come first: X11Platform takes a std::string, which cannot be built from a
    // null pointer.
    if (display_name == nullptr || *display_name == '\0') {
        throw RuntimeError("DISPLAY is not set: corvalo needs an X11 desktop to send its input to");
    }
    return std::make_unique<X11Platform>(display_name);
}

}  // namespace x11

std::unique_ptr<Platform> make_desktop_platform() { return x11::make_x11_platform(std::getenv("DISPLAY")); }

}  // namespace corvalo
