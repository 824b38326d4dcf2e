#pragma once
// A second X client for the X11 tests: a window over the whole screen that receives the keyboard
// focus and the key, button and motion events, and reads state back from the server.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/x11/x11_pointer.hpp"

namespace corvalo::testing {

class X11TestClient {
public:
    explicit X11TestClient(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
        if (display_ == nullptr) throw std::runtime_error("The test client cannot open " + display_name);
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, DisplayWidth(display_, screen),
                                      DisplayHeight(display_, screen), 0, 0, 0);
        XSelectInput(display_, window_,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                         StructureNotifyMask);
        XMapWindow(display_, window_);
        wait_for([](const XEvent& event) { return event.type == MapNotify; });
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }

    ~X11TestClient() { XCloseDisplay(display_); }
    X11TestClient(const X11TestClient&) = delete;
    X11TestClient& operator=(const X11TestClient&) = delete;

    Display* display() const { return display_; }
    Window window() const { return window_; }

    // The pointer's position as the server reports it.
    PixelPoint pointer_position() const { return x11::root_pointer_position(display_); }

    // Every event the server has sent so far and the client has not taken yet.
    std::vector<XEvent> pending_events() {
        std::vector<XEvent> events;
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            events.push_back(event);
        }
        return events;
    }

    // Every event received up to and including the first that `last` accepts (keyboard map
    // changes are taken in on the way). Throws when it does not come within five seconds.
    std::vector<XEvent> events_until(const std::function<bool(const XEvent&)>& last) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        return events_until(last, [deadline] { return std::chrono::steady_clock::now() < deadline; });
    }

    // The same, waiting for as long as `may_still_come` holds (such as while the program that sends
    // the event runs); the events already queued when it stops holding are read before giving up.
    std::vector<XEvent> events_until(const std::function<bool(const XEvent&)>& last,
                                     const std::function<bool()>& may_still_come) {
        std::vector<XEvent> events;
        for (;;) {
            const bool coming = may_still_come();
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
                events.push_back(event);
                if (last(event)) return events;
            }
            if (!coming) break;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, 50);
        }
        throw std::runtime_error("The expected X event did not arrive");
    }

    void wait_for(const std::function<bool(const XEvent&)>& wanted) { events_until(wanted); }
    void wait_for(const std::function<bool(const XEvent&)>& wanted, const std::function<bool()>& may_still_come) {
        events_until(wanted, may_still_come);
    }


    // What the server holds down, as "key <keycode>" and "button <number>"; empty when nothing is.
    std::vector<std::string> held_inputs() const {
        std::vector<std::string> held;
        char keys[32];
        XQueryKeymap(display_, keys);
        for (int code = 0; code < 256; ++code) {
            if ((keys[code / 8] >> (code % 8)) & 1) held.push_back("key " + std::to_string(code));
        }
        Window root = 0;
        Window child = 0;
        int root_x = 0;
        int root_y = 0;
        int x = 0;
        int y = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &x, &y, &mask);
        for (unsigned int button = 1; button <= 5; ++button) {
            if (mask & (Button1Mask << (button - 1))) held.push_back("button " + std::to_string(button));
        }
        return held;
    }

    // The keysym an event's key types at the level of the event's modifiers, or at level 0.
    static KeySym typed_keysym(XEvent event) {
        KeySym keysym = NoSymbol;
        char text[16];
        XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
        return keysym;
    }
    static KeySym plain_keysym(XEvent event) { return XLookupKeysym(&event.xkey, 0); }

private:
    Display* display_;
    Window window_ = 0;
};

}  // namespace corvalo::testing
