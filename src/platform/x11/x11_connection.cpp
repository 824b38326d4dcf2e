#include "platform/x11/x11_connection.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/errors.hpp"

namespace corvalo::x11 {
namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The display of the open connection, for the line written when its server goes away.
std::mutex open_display_mutex;
std::string open_display_name;

std::string open_display() {
    const std::lock_guard lock(open_display_mutex);
    return open_display_name;
}

void report_lost_display(const std::string& name) {
    static std::atomic_flag reported;
    if (reported.test_and_set()) return;
    const std::string line = "corvalo: the X display \"" + name +
                             "\" went away; the run ends, and the buttons and keys it held went with it\n";
    std::fputs(line.c_str(), stderr);
}

// Xlib ends the process after this handler; ending it here skips the clean-up, which could only
// wait on the lost server.
int end_on_lost_display(Display* display) {
    report_lost_display(DisplayString(display));
    std::_Exit(1);
}

// The window toolkit may see the server go first and end the process by `exit`: when the open
// connection's server no longer answers then, say so.
void report_lost_display_at_exit() {
    const std::string name = open_display();
    if (name.empty()) return;
    if (Display* probe = XOpenDisplay(name.c_str())) {
        XCloseDisplay(probe);
        return;
    }
    report_lost_display(name);
}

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
    XSetIOErrorHandler(end_on_lost_display);
    static const bool exit_check = std::atexit(report_lost_display_at_exit) == 0;
    (void)exit_check;
    const std::lock_guard lock(open_display_mutex);
    open_display_name = DisplayString(display_);
}

X11Connection::~X11Connection() {
    {
        const std::lock_guard lock(open_display_mutex);
        open_display_name.clear();
    }
    XCloseDisplay(display_);
}

}  // namespace corvalo::x11
