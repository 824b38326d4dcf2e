/*
 * Runs mouse operations against the platform's pointer and wraps them as trigger functions. The
 * two move_cursor methods differ in which object turns their fractions into a desktop point; both
 * then go through move_cursor_pixel, where the smoothing takes place. mouse_functions builds one
 * name table per mouse type, and the two functions at the end fetch the registry's object and pick
 * an entry for it. Each mouse object has its own smoothers, so the two handlers do not disturb
 * each other's smoothing.
 */
#include "gesture_event_handlers/desktop_mouse.hpp"

#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "platform/platform.hpp"

namespace corvalo {

// x and y need a smoother each, because their values must not mix in one window; zoom has a third
// one with a window setting of its own.
BaseMouse::BaseMouse(Platform& platform)
    : _mouse(platform.pointer()),
      _keyboard(platform.virtual_keyboard()),
      _mouse_x_smoother(Smoother::window_from_config("handlers/mouse/smoothing")),
      _mouse_y_smoother(Smoother::window_from_config("handlers/mouse/smoothing")),
      _zoom_smoother(Smoother::window_from_config("handlers/zoom/smoothing")) {}

void BaseMouse::move_cursor_pixel(double pixel_x, double pixel_y) {
    const auto [x, y] = _smooth_mouse(pixel_x, pixel_y);
    _mouse.set_position(x, y);
}

std::pair<double, double> BaseMouse::_smooth_mouse(double x, double y) {
    const double smoothed_x = _mouse_x_smoother.smooth(x);
    const double smoothed_y = _mouse_y_smoother.smooth(y);
    return {smoothed_x, smoothed_y};
}

// The smoothers do not see relative moves, so the next absolute move is smoothed without regard to
// them.
void BaseMouse::move_cursor_relative(double change_x, double change_y) { _mouse.move_relative(change_x, change_y); }

void BaseMouse::left_click() { _mouse.click(MouseButton::left, 1); }
void BaseMouse::left_press() { _mouse.press(MouseButton::left); }
void BaseMouse::left_release() { _mouse.release(MouseButton::left); }
void BaseMouse::right_click() { _mouse.click(MouseButton::right, 1); }
void BaseMouse::right_press() { _mouse.press(MouseButton::right); }
void BaseMouse::right_release() { _mouse.release(MouseButton::right); }
void BaseMouse::double_click() { _mouse.click(MouseButton::left, 2); }

void BaseMouse::scroll(double speed) { _mouse.scroll(speed, WheelUse::scroll); }

void BaseMouse::zoom(double speed) {
    with_key_held(_keyboard, SpecialKey::ctrl, [&] { _mouse.scroll(_zoom_smoother.smooth(speed), WheelUse::zoom); });
}

DesktopMouse::DesktopMouse(Platform& platform, std::shared_ptr<MonitorTracker> monitor_tracker)
    : BaseMouse(platform), _monitor_tracker(std::move(monitor_tracker)) {}

void DesktopMouse::move_cursor(double screen_precent_x, double screen_precent_y) {
    // For a work area 1920 pixels wide whose left edge is at 0, a fraction of 0.25 gives 480
    // before smoothing.
    const auto [x, y] = _monitor_tracker->convert_xy(screen_precent_x, screen_precent_y);
    move_cursor_pixel(x, y);
}

AOIMouse::AOIMouse(Platform& platform, std::shared_ptr<AreaOfInterest> aoi) : BaseMouse(platform), _aoi(std::move(aoi)) {}

void AOIMouse::move_cursor(double cam_x, double cam_y) {
    // The area clamps before the smoothing, so a camera point outside it feeds border points to
    // the smoothers, not distant ones.
    const auto [x, y] = _aoi->convert_xy(cam_x, cam_y);
    move_cursor_pixel(x, y);
}

namespace {

// The eleven functions that both mouse handlers offer, on their own object.
template <typename Mouse>
HandlerFunctions<Mouse> mouse_functions(const std::string& handler_name) {
    // The lambdas returned here live on in the table after this function ends, so function_name
    // and operation are captured by value; a reference to name or handler_name would dangle. The
    // inner lambda holds the shared pointer, which keeps the mouse alive as long as the trigger
    // function. For "DesktopMouse" and "left_click" the full name is "DesktopMouse.left_click".
    const auto without_arguments = [&](const std::string& name, void (BaseMouse::*operation)()) {
        return std::pair{name, [function_name = handler_name + "." + name, operation](std::shared_ptr<Mouse> mouse) {
                             return trigger_function<>(function_name, [mouse, operation] { ((*mouse).*operation)(); });
                         }};
    };
    const auto with_speed = [&](const std::string& name, void (BaseMouse::*operation)(double)) {
        return std::pair{name, [function_name = handler_name + "." + name, operation](std::shared_ptr<Mouse> mouse) {
                             return trigger_function<double>(
                                 function_name, [mouse, operation](double speed) { ((*mouse).*operation)(speed); });
                         }};
    };
    // operation is auto because its type varies: move_cursor is a member of Mouse,
    // move_cursor_relative one of BaseMouse.
    const auto with_point = [&](const std::string& name, auto operation) {
        return std::pair{name, [function_name = handler_name + "." + name, operation](std::shared_ptr<Mouse> mouse) {
                             return trigger_function<double, double>(
                                 function_name, [mouse, operation](double x, double y) { ((*mouse).*operation)(x, y); });
                         }};
    };
    return {
        with_point("move_cursor", &Mouse::move_cursor),
        with_point("move_cursor_relative", &BaseMouse::move_cursor_relative),
        without_arguments("left_click", &BaseMouse::left_click),
        without_arguments("left_press", &BaseMouse::left_press),
        without_arguments("left_release", &BaseMouse::left_release),
        without_arguments("right_click", &BaseMouse::right_click),
        without_arguments("right_press", &BaseMouse::right_press),
        without_arguments("right_release", &BaseMouse::right_release),
        without_arguments("double_click", &BaseMouse::double_click),
        with_speed("scroll", &BaseMouse::scroll),
        with_speed("zoom", &BaseMouse::zoom),
    };
}

}  // namespace

TriggerFunction _get_desktop_mouse_func(GestureEventHandlers& handlers, const std::string& function_name) {
    // The table can be static, since its entries hold names and member pointers and get the mouse
    // as an argument.
    static const HandlerFunctions<DesktopMouse> functions = mouse_functions<DesktopMouse>("DesktopMouse");
    auto mouse = handlers.handler_object<DesktopMouse>([&] {
        auto monitor_tracker = _check_monitor_tracker_initialized(handlers);
        return std::make_shared<DesktopMouse>(handlers.platform_for("DesktopMouse"), std::move(monitor_tracker));
    });
    return handler_function(functions, std::move(mouse), function_name, "DesktopMouse");
}

TriggerFunction _get_aoi_mouse_func(GestureEventHandlers& handlers, const std::string& function_name) {
    static const HandlerFunctions<AOIMouse> functions = mouse_functions<AOIMouse>("AOIMouse");
    auto mouse = handlers.handler_object<AOIMouse>([&] {
        // This is the same object that the "AreaOfInterest" trigger functions use, so a new
        // spacing level also changes how this mouse maps points.
        auto aoi = _check_aoi_initialized(handlers);
        return std::make_shared<AOIMouse>(handlers.platform_for("AOIMouse"), std::move(aoi));
    });
    return handler_function(functions, std::move(mouse), function_name, "AOIMouse");
}

}  // namespace corvalo
