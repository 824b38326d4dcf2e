/*
 * Maps a handler name to a factory and lets that factory turn a function name into a trigger
 * function. Factories call back into the registry for what they need: the shared handler object,
 * the view, the platform and the diagnostic stream. The view and the platform are demanded only
 * when a handler asks, so a registry without them still serves the handlers that need neither.
 */
#include "gesture_event_handlers/gesture_event_handlers.hpp"

#include <utility>

#include "core/errors.hpp"
#include "gesture_event_handlers/area_of_interest.hpp"
#include "gesture_event_handlers/desktop_mouse.hpp"
#include "gesture_event_handlers/desktop_touch.hpp"
#include "gesture_event_handlers/exercise_actions.hpp"
#include "gesture_event_handlers/extremity_actions.hpp"
#include "gesture_event_handlers/in_air_keyboard.hpp"
#include "gesture_event_handlers/keyboard.hpp"
#include "gesture_event_handlers/monitor_tracker.hpp"

namespace corvalo {

HandlerTable GestureEventHandlers::standard_handlers() {
    // The keys are the handler names that get_handler_func accepts; a new handler needs a line
    // here to be reachable through the standard table.
    return HandlerTable{
        {"ModeChange", _get_mode_change_func},
        {"IterativeModeChange", _get_mode_iterative_change_func},
        {"DesktopMouse", _get_desktop_mouse_func},
        {"AOIMouse", _get_aoi_mouse_func},
        {"DesktopTouch", _get_desktop_touch_func},
        {"Keyboard", _get_keyboard_func},
        {"InAirKeyboard", _get_in_air_keyboard_func},
        {"AreaOfInterest", _get_aoi_func},
        {"MonitorTracker", _get_monitor_tracker_func},
        {"ExtremityActions", _get_extremity_actions_func},
        {"ExerciseActions", _get_exercise_actions_func},
    };
}

GestureEventHandlers::GestureEventHandlers(ModeChangeMethod mode_change_method, View* view, HandlerTable handlers,
                                           HandlerServices services)
    : _view(view),
      _mode_change_method(std::move(mode_change_method)),
      _services(std::move(services)),
      _handlers(std::move(handlers)) {
    // Checked once here because diagnostics() dereferences the pointer without a test.
    if (_services.diagnostics == nullptr) throw ValueError("The handler registry needs a diagnostic stream");
}

View& GestureEventHandlers::view_for(const std::string& handler_name) const {
    if (_view == nullptr) throw RuntimeError(handler_name + " needs the video window, and the handler registry has none");
    return *_view;
}

Platform& GestureEventHandlers::platform_for(const std::string& handler_name) {
    // The pointer is stored only after the provider returns. If the provider throws, it stays null
    // and the next call asks again.
    if (_platform == nullptr) {
        if (!_services.platform) {
            throw RuntimeError(handler_name + " needs the desktop, and the handler registry was given no platform");
        }
        _platform = &_services.platform();
    }
    return *_platform;
}

TriggerFunction GestureEventHandlers::get_handler_func(const std::string& handler_name,
                                                        const std::string& function_name) {
    const auto factory = _handlers.find(handler_name);
    if (factory == _handlers.end()) throw RuntimeError("Attempt to get an undefined event handler:" + handler_name);
    // The registry passes itself on, so the factory can create or find its object; errors from the
    // factory, such as an undefined function name, reach the caller unchanged.
    return factory->second(*this, function_name);
}

void throw_undefined_handler_function(const std::string& function_name, const std::string& handler_name) {
    throw RuntimeError("Attempt to get an undefined event handler function:" + function_name + " from " + handler_name);
}

TriggerFunction _get_mode_change_func(GestureEventHandlers& handlers, const std::string& function_name) {
    // The callback and the mode name are copied into the lambda, since the trigger function can
    // outlive both references. The name is not checked here: a request for "ModeChange" with any
    // text succeeds, and that text reaches the callback only when the function is triggered.
    return trigger_function<>("ModeChange", [callback = handlers.mode_change_method(), mode = function_name] {
        callback(mode);
    });
}

TriggerFunction _get_mode_iterative_change_func(GestureEventHandlers& handlers, const std::string&) {
    // The event's optional argument goes straight to the callback, so the mode is chosen at
    // trigger time, not at request time as above.
    return trigger_function<std::optional<std::string>>("IterativeModeChange", handlers.mode_change_method());
}

}  // namespace corvalo
