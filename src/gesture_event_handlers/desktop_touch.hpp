#pragma once
// DesktopTouch: a finger on the touch screen at the current cursor position.

#include <ostream>
#include <string>

#include "core/trigger_function.hpp"
#include "gesture_event_handlers/touch.hpp"
#include "platform/scan_code_input.hpp"

namespace corvalo {

class Platform;
class Pointer;
class GestureEventHandlers;

class DesktopTouch {
public:
    // Reads handlers/finger/radius, a whole number of pixels of at least 0 (ConfigPathError when
    // missing, ValueError or TypeError otherwise), initialises touch injection, then reads
    // handlers/mouse/sensitivity, a number without effect (the same errors). Acts on `platform` and
    // writes to `out`; both must outlive the object.
    DesktopTouch(Platform& platform, std::ostream& out);

    // A tap at the cursor position.
    void tap();
    // Finger 0 down (or moved) at the cursor position.
    void press();
    // Every finger up; the cursor stays at its position.
    void release();

private:
    const int _finger_radius;
    Pointer& _pointer;
    ScanCodeInput _scan_code_input;
    Touch _touch;
};

// "DesktopTouch": "tap", "press" and "release", without arguments. The first request makes the
// object, which writes its lines to the registry's diagnostic stream.
TriggerFunction _get_desktop_touch_func(GestureEventHandlers& handlers, const std::string& function_name);

}  // namespace corvalo
