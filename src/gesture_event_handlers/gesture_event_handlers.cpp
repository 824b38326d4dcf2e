#include "gesture_event_handlers/gesture_event_handlers.hpp"

#include <utility>

#include "core/errors.hpp"

namespace corvalo {

HandlerTable GestureEventHandlers::standard_handlers() {
    // The remaining handlers join with their families, one line each, in this order: DesktopMouse,
    // AOIMouse, DesktopTouch, Keyboard, InAirKeyboard, AreaOfInterest, MonitorTracker,
    // ExtremityActions, ExerciseActions.
    return HandlerTable{
        {"ModeChange", _get_mode_change_func},
        {"IterativeModeChange", _get_mode_iterative_change_func},
    };
}

GestureEventHandlers::GestureEventHandlers(ModeChangeMethod mode_change_method, View* view, HandlerTable handlers)
    : _view(view), _mode_change_method(std::move(mode_change_method)), _handlers(std::move(handlers)) {}

TriggerFunction GestureEventHandlers::get_handler_func(const std::string& handler_name,
                                                        const std::string& function_name) {
    const auto factory = _handlers.find(handler_name);
    if (factory == _handlers.end()) throw RuntimeError("Attempt to get an undefined event handler:" + handler_name);
    return factory->second(*this, function_name);
}

void throw_undefined_handler_function(const std::string& function_name, const std::string& handler_name) {
    throw RuntimeError("Attempt to get an undefined event handler function:" + function_name + " from " + handler_name);
}

TriggerFunction _get_mode_change_func(GestureEventHandlers& handlers, const std::string& function_name) {
    return trigger_function<>("ModeChange", [callback = handlers.mode_change_method(), mode = function_name] {
        callback(mode);
    });
}

TriggerFunction _get_mode_iterative_change_func(GestureEventHandlers& handlers, const std::string&) {
    return trigger_function<std::optional<std::string>>("IterativeModeChange", handlers.mode_change_method());
}

}  // namespace corvalo
