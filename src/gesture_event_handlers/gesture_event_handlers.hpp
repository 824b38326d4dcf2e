#pragma once
// GestureEventHandlers: turns (handler name, function name) pairs into trigger functions, creating
// the handler objects on first request and sharing them for the rest of the run.

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <typeindex>

#include "core/ordered_map.hpp"
#include "core/trigger_function.hpp"

namespace corvalo {

class View;
class Platform;
class GestureEventHandlers;

// The mode-change callback: a mode name, or none for the successor of the current mode.
using ModeChangeMethod = std::function<void(const std::optional<std::string>&)>;

// Turns a function name into the trigger function of one handler; may create handler objects.
using HandlerFactory = std::function<TriggerFunction(GestureEventHandlers&, const std::string& function_name)>;

// Handler name -> its factory, in table order.
using HandlerTable = OrderedMap<std::string, HandlerFactory>;

// Gives the desktop back end that handlers act on; the platform must outlive the registry.
using PlatformProvider = std::function<Platform&()>;

// What the handler objects act through.
struct HandlerServices {
    // Asked once, when the first handler that acts on the desktop is made; empty where none may be.
    PlatformProvider platform;
    // Where handlers write their diagnostic lines: refusals that do not end the run, and the lines
    // they report as they act.
    std::ostream* diagnostics = &std::cout;
};

class GestureEventHandlers {
public:
    // The system's handlers, one line each in gesture_event_handlers.cpp.
    static HandlerTable standard_handlers();

    // Keeps the callback, the view (not owned; null where no handler draws) and the services.
    // Creates no handler object and asks for no platform.
    GestureEventHandlers(ModeChangeMethod mode_change_method, View* view, HandlerTable handlers = standard_handlers(),
                         HandlerServices services = {});
    GestureEventHandlers(const GestureEventHandlers&) = delete;
    GestureEventHandlers& operator=(const GestureEventHandlers&) = delete;

    // The trigger function for the pair. An unknown handler name fails with RuntimeError
    // "Attempt to get an undefined event handler:" followed by the name, creating nothing.
    TriggerFunction get_handler_func(const std::string& handler_name, const std::string& function_name);

    // For factories: the one object of type T of this registry, made by `create` (returning a
    // shared or unique pointer) on the first request; create may ask for the objects it needs first.
    // A failed creation leaves the object absent. Trigger functions keep the object alive.
    template <typename T, typename Create>
    std::shared_ptr<T> handler_object(Create create) {
        if (auto found = _objects.find(std::type_index(typeid(T))); found != _objects.end()) {
            return std::static_pointer_cast<T>(found->second);
        }
        std::shared_ptr<T> object = create();
        _objects.emplace(std::type_index(typeid(T)), object);
        return object;
    }

    View* view() const { return _view; }
    // The view, for handlers that draw; RuntimeError naming `handler_name` when there is none.
    View& view_for(const std::string& handler_name) const;
    // The desktop back end, asked of the provider on the first call; RuntimeError naming
    // `handler_name` when the registry was given none.
    Platform& platform_for(const std::string& handler_name);
    std::ostream& diagnostics() const { return *_services.diagnostics; }
    const ModeChangeMethod& mode_change_method() const { return _mode_change_method; }

private:
    View* _view;
    ModeChangeMethod _mode_change_method;
    HandlerServices _services;
    Platform* _platform = nullptr;
    std::map<std::type_index, std::shared_ptr<void>> _objects;
    HandlerTable _handlers;
};

// The failure of a function name that a handler does not offer: RuntimeError
// "Attempt to get an undefined event handler function:" + function name + " from " + handler name.
[[noreturn]] void throw_undefined_handler_function(const std::string& function_name, const std::string& handler_name);

// A handler's function table: function name -> the trigger function of that operation on the object.
template <typename Object>
using HandlerFunctions = std::map<std::string, std::function<TriggerFunction(std::shared_ptr<Object>)>>;

// The trigger function that `function_name` selects on `object`, or the undefined-function failure.
template <typename Object>
TriggerFunction handler_function(const HandlerFunctions<Object>& functions, std::shared_ptr<Object> object,
                                 const std::string& function_name, const std::string& handler_name) {
    const auto function = functions.find(function_name);
    if (function == functions.end()) throw_undefined_handler_function(function_name, handler_name);
    return function->second(std::move(object));
}

// "ModeChange": the function name is a mode name; gives a function without arguments requesting it.
TriggerFunction _get_mode_change_func(GestureEventHandlers& handlers, const std::string& function_name);
// "IterativeModeChange": the function name is ignored; gives the mode-change callback itself.
TriggerFunction _get_mode_iterative_change_func(GestureEventHandlers& handlers, const std::string& function_name);

}  // namespace corvalo
