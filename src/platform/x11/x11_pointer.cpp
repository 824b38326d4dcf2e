/*
 * Sends motion, buttons and wheel steps through XTest, each method under the connection's lock and
 * ending in XSync so that the server has handled the events on return. Pressed buttons are
 * recorded until released, and wheel turns too small for a step are carried over to the next call.
 */
#include "platform/x11/x11_pointer.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace corvalo::x11 {
namespace {

constexpr unsigned wheel_forward_button = 4;
constexpr unsigned wheel_backward_button = 5;

void send_button(Display* display, unsigned button, bool pressed) {
    XTestFakeButtonEvent(display, button, pressed ? True : False, CurrentTime);
}

}  // namespace

// X numbers the middle button 2, so the right one is 3.
unsigned x_button(MouseButton button) { return button == MouseButton::left ? Button1 : Button3; }

// Buttons still down are released here, or the desktop would be left in the middle of a drag.
X11Pointer::~X11Pointer() {
    connection_.with_display([&](Display* display) {
        for (const unsigned button : held_buttons_) send_button(display, button, false);
        XSync(display, False);
    });
}

PixelPoint root_pointer_position(Display* display) {
    Window root = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int window_x = 0;
    int window_y = 0;
    unsigned mask = 0;
    // The root coordinates are the ones kept, since the window passed is the root itself. The
    // other outputs are required by the call.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &window_x, &window_y, &mask);
    return PixelPoint{root_x, root_y};
}

PixelPoint X11Pointer::cursor_position() { return connection_.with_display(root_pointer_position); }

void X11Pointer::set_cursor_position(PixelPoint position) {
    connection_.with_display([&](Display* display) {
        // Screen -1 means the screen the pointer is on now.
        XTestFakeMotionEvent(display, -1, position.x, position.y, CurrentTime);
        XSync(display, False);
    });
}

void X11Pointer::press_button(MouseButton button) {
    connection_.with_display([&](Display* display) {
        send_button(display, x_button(button), true);
        held_buttons_.insert(x_button(button));
        XSync(display, False);
    });
}

void X11Pointer::release_button(MouseButton button) {
    connection_.with_display([&](Display* display) {
        send_button(display, x_button(button), false);
        held_buttons_.erase(x_button(button));
        XSync(display, False);
    });
}

void X11Pointer::turn_wheel(int wheel_units, WheelUse use) {
    connection_.with_display([&](Display* display) {
        // Each use has its own remainder, so partial turns of one do not add to another. Two turns
        // of half a wheel_delta send nothing at first, then one step; a half turn back in between
        // cancels the first.
        int& remainder = wheel_remainders_[use];
        remainder += wheel_units;
        for (; remainder >= wheel_delta; remainder -= wheel_delta) {
            // X has no wheel event: one step is a press and release of button 4 or 5. These pairs
            // are complete, so they stay out of held_buttons_.
            send_button(display, wheel_forward_button, true);
            send_button(display, wheel_forward_button, false);
        }
        for (; remainder <= -wheel_delta; remainder += wheel_delta) {
            send_button(display, wheel_backward_button, true);
            send_button(display, wheel_backward_button, false);
        }
        XSync(display, False);
    });
}

}  // namespace corvalo::x11
