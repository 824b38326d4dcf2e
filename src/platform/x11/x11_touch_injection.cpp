/*
 * Turns touch contacts into XTest motion and left-button events, so a touch reaches programs as an
 * ordinary mouse drag. Whether the button is held lives in contact_down_, which carries over
 * between calls: it keeps presses and releases paired, and tells the destructor whether a release
 * is still owed.
 */
#include "platform/x11/x11_touch_injection.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace corvalo::x11 {
namespace {

constexpr std::uint32_t emulated_pointer_id = 0;

}  // namespace

X11TouchInjection::~X11TouchInjection() {
    if (!contact_down_) return;
    connection_.with_display([](Display* display) {
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        XSync(display, False);
    });
}

TouchResult X11TouchInjection::initialize_touch_injection(std::uint32_t, std::uint32_t) { return {}; }

TouchResult X11TouchInjection::inject_touch_input(std::span<const PointerTouchInfo> contacts) {
    connection_.with_display([&](Display* display) {
        for (const auto& contact : contacts) {
            if (contact.pointer_id != emulated_pointer_id) continue;
            const std::uint32_t flags = contact.pointer_flags;
            if (flags & (touch::pointer_flag_down | touch::pointer_flag_update)) {
                // Motion goes out before the press below, so the button goes down at the contact's
                // own position.
                XTestFakeMotionEvent(display, -1, contact.pixel_location.x, contact.pixel_location.y, CurrentTime);
            }
            // A repeated down while the button is held only moves the pointer.
            if ((flags & touch::pointer_flag_down) && !contact_down_) {
                XTestFakeButtonEvent(display, Button1, True, CurrentTime);
                contact_down_ = true;
            }
            // An up with no press of ours before it sends nothing.
            if ((flags & touch::pointer_flag_up) && contact_down_) {
                XTestFakeButtonEvent(display, Button1, False, CurrentTime);
                contact_down_ = false;
            }
        }
        XSync(display, False);
    });
    return {};
}

}  // namespace corvalo::x11
