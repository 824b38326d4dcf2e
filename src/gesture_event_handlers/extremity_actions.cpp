/*
 * Turns extremity events into key and mouse actions and marks the state of the trigger on the
 * video. Both trigger and release update the circle first and then act: a trigger can only hold a
 * key down, while presses and clicks wait for the release. The factory at the end wraps the
 * methods as trigger functions on one shared object, and shows the circles again if they were
 * cleared.
 */
#include "gesture_event_handlers/extremity_actions.hpp"

#include <utility>

#include "gesture_event_handlers/gesture_event_handlers.hpp"

namespace corvalo {

ExtremityActions::ExtremityActions(View& view, Platform& platform, std::ostream& diagnostics)
    : _diagnostics(diagnostics),
      _extremity_circles(view, diagnostics),  // written before the worker starts
      _actions(platform, "ExtremityActions", _diagnostics),
      _keyboard(_actions.keyboard()) {}

void ExtremityActions::trigger_action(const std::string& extremity, const std::string& action_type,
                                      std::int64_t repeats, const std::optional<std::string>& key) {
    // An unknown extremity is only reported, not thrown, so the key action below still runs.
    _update_circle(extremity, repeats, true);
    if (action_type == "key_down") _keyboard.key_down(key);
}

void ExtremityActions::held_action(const std::string& action_type, const std::optional<std::string>& key) {
    if (action_type == "key_down") _keyboard.key_down(key);
}

void ExtremityActions::release_action(const std::string& extremity, const std::string& action_type,
                                      std::int64_t repeats, const std::optional<std::string>& key) {
    _update_circle(extremity, repeats, false);
    // A one-shot action is tried first; key_up follows only when it returns false and the type is
    // "key_down", which pairs with the key-down sent by trigger_action.
    if (!_actions.one_shot_action(action_type, key) && action_type == "key_down") _keyboard.key_up(key);
}

void ExtremityActions::clear_extremity_circles() {
    _extremity_circles.clear_extremity_circles();
    _circles_displaying = false;
}

void ExtremityActions::set_extremity_circles() {
    // The constructor already shows the circles, so the flag starts true and the first request
    // sends nothing more. Without this test, each request would turn an active circle red and its
    // count to 0.
    if (_circles_displaying) return;
    _extremity_circles.set_extremity_circles_dict();
    _circles_displaying = true;
}

void ExtremityActions::_update_circle(const std::string& extremity, std::int64_t repeats, bool activated) {
    if (_extremity_circles.update_extremity_circle(extremity, repeats, activated)) return;
    _diagnostics.write("ExtremityActions: \"" + extremity + "\" is not an activated extremity trigger; no circle changes");
}

TriggerFunction _get_extremity_actions_func(GestureEventHandlers& handlers, const std::string& function_name) {
    using Key = std::optional<std::string>;
    using Repeats = std::optional<std::int64_t>;
    // Builds a table entry for the two methods that share the signature (extremity, type, repeats,
    // key). The name and the member pointer are captured by value, since the entry lives on in the
    // static table after this call's arguments are gone. A repeats argument without a value
    // reaches the method as 0.
    const auto with_circle = [](const std::string& name, auto operation) {
        return std::pair{name, [function_name = "ExtremityActions." + name,
                                operation](std::shared_ptr<ExtremityActions> actions) {
                             return trigger_function<std::string, std::string, Repeats, Key>(
                                 function_name, [actions, operation](const std::string& extremity,
                                                                     const std::string& type, Repeats repeats,
                                                                     const Key& key) {
                                     ((*actions).*operation)(extremity, type, repeats.value_or(0), key);
                                 });
                         }};
    };
    static const HandlerFunctions<ExtremityActions> functions = {
        with_circle("trigger_action", &ExtremityActions::trigger_action),
        with_circle("release_action", &ExtremityActions::release_action),
        {"held_action",
         [](std::shared_ptr<ExtremityActions> actions) {
             // Written out by hand because held_action takes no extremity and no repeats, so it
             // does not fit with_circle.
             return trigger_function<std::string, Key>(
                 "ExtremityActions.held_action",
                 [actions](const std::string& type, const Key& key) { actions->held_action(type, key); });
         }},
        {"clear_extremity_circles",
         [](std::shared_ptr<ExtremityActions> actions) {
             return trigger_function<>("ExtremityActions.clear_extremity_circles",
                                       [actions] { actions->clear_extremity_circles(); });
         }},
    };
    // The lambda runs only when the registry holds no ExtremityActions yet, and before
    // handler_object returns, so capturing by reference is enough.
    auto actions = handlers.handler_object<ExtremityActions>([&] {
        return std::make_shared<ExtremityActions>(handlers.view_for("ExtremityActions"),
                                                  handlers.platform_for("ExtremityActions"), handlers.diagnostics());
    });
    actions->set_extremity_circles();
    return handler_function(functions, std::move(actions), function_name, "ExtremityActions");
}

}  // namespace corvalo
