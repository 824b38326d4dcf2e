/*
 * Turns counted exercise events into key and mouse actions and keeps the on-screen tally in step
 * with them. A trigger is offered first to the one-shot actions and, when that returns false, may
 * hold a key down; the tally follows whether or not the count matched. A release undoes only a
 * held key. The factory at the end binds these methods to typed argument lists and shares one
 * object through the registry.
 */
#include "gesture_event_handlers/exercise_actions.hpp"

#include <utility>

#include "gesture_event_handlers/gesture_event_handlers.hpp"

namespace corvalo {

// Members are built in declaration order: _actions receives the already built _diagnostics, and
// _keyboard refers into _actions, so reordering the declarations would hand out references to
// unbuilt members.
ExerciseActions::ExerciseActions(View& view, std::vector<std::string> exercises, Platform& platform,
                                 std::ostream& diagnostics)
    : _diagnostics(diagnostics),
      _exercise_display(view, std::move(exercises)),
      _actions(platform, "ExerciseActions", _diagnostics),
      _keyboard(_actions.keyboard()) {}

void ExerciseActions::trigger_action(const std::string& exercise, bool matching_count, const std::string& action_type,
                                     std::int64_t repeats, const std::optional<std::string>& key) {
    _diagnostics.write("TRIGGERED");
    // A count that does not match short-circuits the test, so one_shot_action is not even called.
    if (matching_count && !_actions.one_shot_action(action_type, key) && action_type == "key_down") {
        _keyboard.key_down(key);
    }
    // Reached only when the action above did not throw; a failed key action leaves the tally
    // unchanged.
    _exercise_display.update_exercise_repeats(exercise, repeats);
}

void ExerciseActions::held_action(bool matching_count, const std::string& action_type,
                                  const std::optional<std::string>& key) {
    if (matching_count && action_type == "key_down") _keyboard.key_down(key);
}

void ExerciseActions::release_action(bool, const std::string& action_type, std::int64_t,
                                     const std::optional<std::string>& key) {
    _diagnostics.write("RELEASED");
    // The count is ignored because it may have moved on since the trigger; a key sent down on a
    // matching count would otherwise stay down.
    if (action_type == "key_down") _keyboard.key_up(key);
}

void ExerciseActions::clear_exercise_display() {
    _exercise_display.clear_exericse_display();
    _exercises_displaying = false;
}

void ExerciseActions::set_exercise_display() {
    // The flag starts true because the display's constructor has already sent the tally. Without
    // this test, every later request for a function would set the running counts back to 0.
    if (_exercises_displaying) return;
    _exercise_display.set_exercise_display();
    _exercises_displaying = true;
}

TriggerFunction _get_exercise_actions_func(GestureEventHandlers& handlers, const std::string& function_name) {
    using Key = std::optional<std::string>;
    using Repeats = std::optional<std::int64_t>;
    // Built once and shared by all registries, so the entries take the object as a parameter
    // instead of capturing one.
    static const HandlerFunctions<ExerciseActions> functions = {
        {"trigger_action",
         [](std::shared_ptr<ExerciseActions> actions) {
             return trigger_function<std::string, bool, std::string, Repeats, Key>(
                 "ExerciseActions.trigger_action",
                 [actions](const std::string& exercise, bool matching, const std::string& type, Repeats repeats,
                           const Key& key) { actions->trigger_action(exercise, matching, type, repeats.value_or(0), key); });
         }},
        {"held_action",
         [](std::shared_ptr<ExerciseActions> actions) {
             return trigger_function<bool, std::string, Key>(
                 "ExerciseActions.held_action",
                 [actions](bool matching, const std::string& type, const Key& key) {
                     actions->held_action(matching, type, key);
                 });
         }},
        {"release_action",
         [](std::shared_ptr<ExerciseActions> actions) {
             return trigger_function<bool, std::string, Repeats, Key>(
                 "ExerciseActions.release_action",
                 [actions](bool matching, const std::string& type, Repeats repeats, const Key& key) {
                     actions->release_action(matching, type, repeats.value_or(0), key);
                 });
         }},
        {"clear_exercise_display",
         [](std::shared_ptr<ExerciseActions> actions) {
             return trigger_function<>("ExerciseActions.clear_exercise_display",
                                       [actions] { actions->clear_exercise_display(); });
         }},
    };
    auto actions = handlers.handler_object<ExerciseActions>([&] {
        return std::make_shared<ExerciseActions>(handlers.view_for("ExerciseActions"),
                                                 std::vector<std::string>{"squating", "walking"},
                                                 handlers.platform_for("ExerciseActions"), handlers.diagnostics());
    });
    // A request for an unknown function name therefore still brings a cleared tally back before it
    // throws.
    actions->set_exercise_display();
    return handler_function(functions, std::move(actions), function_name, "ExerciseActions");
}

}  // namespace corvalo
