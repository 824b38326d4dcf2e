#pragma once
// One connection to an X server, shared by the X11 back end's interfaces and guarded by a lock.

#include <mutex>
#include <string>

typedef struct _XDisplay Display;

namespace corvalo::x11 {

class X11Connection {
public:
    // Opens the display `display_name`. Throws RuntimeError, naming the display, when it cannot be
    // opened or lacks the XTest extension. X protocol errors (such as a window closed while it is
    // looked at) are ignored from then on instead of ending the process. Should the server go away
    // while the connection is open, the process ends with status 1 and one line on the standard
    // error stream naming the display.
    explicit X11Connection(const std::string& display_name);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Runs `action(display)` holding the connection's lock; every use of the display goes through
    // here, so the interfaces may be called from several threads. `action` must not call back in.
    template <class Action>
    decltype(auto) with_display(Action&& action) {
        std::lock_guard lock(mutex_);
        return action(display_);
    }

private:
    std::mutex mutex_;
    Display* display_;
};

}  // namespace corvalo::x11
