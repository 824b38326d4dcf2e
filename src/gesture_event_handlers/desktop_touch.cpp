#include "gesture_event_handlers/desktop_touch.hpp"

#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "platform/platform.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {

DesktopTouch::DesktopTouch(Platform& platform, std::ostream& out)
    : _finger_radius(config_whole_number<int>("handlers/finger/radius", 0)),
      _pointer(platform.pointer()),
      _scan_code_input(platform),
      _touch(platform.touch_injection(), _scan_code_input, out, _finger_radius) {
    config_real("handlers/mouse/sensitivity");  // a setting that must be there but has no effect
}

void DesktopTouch::tap() { _touch.singletap(_pointer.cursor_position()); }

void DesktopTouch::press() {
    const PixelPoint point = _pointer.cursor_position();
    _touch.touchdown({&point, 1});
}

void DesktopTouch::release() { _touch.touchup(_pointer.cursor_position()); }

TriggerFunction _get_desktop_touch_func(GestureEventHandlers& handlers, const std::string& function_name) {
    const auto operation = [](const std::string& name, void (DesktopTouch::*touch_operation)()) {
        return std::pair{name, [function_name = "DesktopTouch." + name, touch_operation](std::shared_ptr<DesktopTouch> touch) {
                             return trigger_function<>(function_name,
                                                       [touch, touch_operation] { ((*touch).*touch_operation)(); });
                         }};
    };
    // Entries capture only a name and a member pointer, so one static table serves every registry;
    // the object arrives as an argument.
    static const HandlerFunctions<DesktopTouch> functions = {
        operation("tap", &DesktopTouch::tap),
        operation("press", &DesktopTouch::press),
        operation("release", &DesktopTouch::release),
    };
    auto touch = handlers.handler_object<DesktopTouch>(
        [&] { return std::make_shared<DesktopTouch>(handlers.platform_for("DesktopTouch"), handlers.diagnostics()); });
    return handler_function(functions, std::move(touch), function_name, "DesktopTouch");
}

}  // namespace corvalo
