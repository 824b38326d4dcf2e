#pragma once
// ExerciseActions: counted exercise repetitions become scan-code key presses and clicks, and the
// tally of repetitions is shown on the video. The action of a repetition goes out only when the
// event says its count matches; a held key goes up at every release.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/trigger_function.hpp"
#include "gesture_event_handlers/diagnostic_lines.hpp"
#include "gesture_event_handlers/directx_actions.hpp"
#include "gesture_event_handlers/exercise_display.hpp"

namespace corvalo {

class GestureEventHandlers;

class ExerciseActions {
public:
    // Shows the tally of `exercises` at 0. Keys and clicks go to `platform` on the handler's worker
    // thread; "TRIGGERED", "RELEASED" and the worker's refusals go to `diagnostics`. Both must
    // outlive the object, which runs every queued action before it is gone.
    ExerciseActions(View& view, std::vector<std::string> exercises, Platform& platform, std::ostream& diagnostics);

    // Writes "TRIGGERED"; when matching, "key_press" presses `key`, "key_down" holds it down,
    // "left_click" and "right_click" click; in every case the tally takes `repeats` for `exercise`.
    void trigger_action(const std::string& exercise, bool matching_count, const std::string& action_type,
                        std::int64_t repeats = 0, const std::optional<std::string>& key = std::nullopt);
    // When matching, "key_down" sends another key-down of `key`.
    void held_action(bool matching_count, const std::string& action_type,
                     const std::optional<std::string>& key = std::nullopt);
    // Writes "RELEASED"; "key_down" lets `key` up, matching or not.
    void release_action(bool matching_count, const std::string& action_type, std::int64_t repeats = 0,
                        const std::optional<std::string>& key = std::nullopt);
    // Hides the tally (its counts are kept) until set_exercise_display.
    void clear_exercise_display();
    // After a clear: the tally back at 0 and shown. Otherwise nothing.
    void set_exercise_display();

private:
    DiagnosticLines _diagnostics;
    ExerciseDisplay _exercise_display;
    directx_actions::ScanCodeActions _actions;
    directx_actions::Keyboard& _keyboard;
    bool _exercises_displaying = true;
};

// "ExerciseActions": trigger_action, held_action, release_action and clear_exercise_display of the
// one ExerciseActions, made with the exercises "squating" and "walking" on the first request. Every
// request shows the tally again after a clear, before the function name is looked up.
TriggerFunction _get_exercise_actions_func(GestureEventHandlers& handlers, const std::string& function_name);

}  // namespace corvalo
