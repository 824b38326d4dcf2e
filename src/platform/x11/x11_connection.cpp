#include "platform/x11/x11_connection.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "core/errors.hpp"

namespace corvalo::x11 {
namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

X11Connection::X11Connection(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
    if (display_ == nullptr) throw RuntimeError("Cannot open the X display \"" + display_name + "\"");
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        throw RuntimeError("The X display \"" + display_name + "\" lacks the XTest extension for synthetic input");
    }
    XSetErrorHandler(ignore_x_error);
}

X11Connection::~X11Connection() { XCloseDisplay(display_); }

}  // namespace corvalo::x11
