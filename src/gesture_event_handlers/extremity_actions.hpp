#pragma once
// ExtremityActions: extremity triggers become scan-code key presses and clicks, and every trigger
// spot is marked with a circle on the video. Keys are pressed and clicks made when a trigger is
// released; only a held key goes down when it is triggered.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "core/trigger_function.hpp"
#include "gesture_event_handlers/diagnostic_lines.hpp"
#include "gesture_event_handlers/directx_actions.hpp"
#include "gesture_event_handlers/extremity_circles.hpp"

namespace corvalo {

class GestureEventHandlers;

class ExtremityActions {
public:
    // Shows the circles of the activated triggers. Keys and clicks go to `platform` on the
    // handler's worker thread; the triggers read, names that are not triggers and the worker's
    // refusals go to `diagnostics`. Both must outlive the object, which runs every queued action
    // before it is gone.
    ExtremityActions(View& view, Platform& platform, std::ostream& diagnostics);

    // The circle turns green with `repeats`; "key_down" holds `key` down.
    void trigger_action(const std::string& extremity, const std::string& action_type, std::int64_t repeats = 0,
                        const std::optional<std::string>& key = std::nullopt);
    // "key_down" sends another key-down of `key`.
    void held_action(const std::string& action_type, const std::optional<std::string>& key = std::nullopt);
    // The circle turns red with `repeats`; "key_press" presses `key`, "left_click" and
    // "right_click" click, "key_down" lets `key` up.
    void release_action(const std::string& extremity, const std::string& action_type, std::int64_t repeats = 0,
                        const std::optional<std::string>& key = std::nullopt);
    // Hides the circles (reset to red and 0) until set_extremity_circles.
    void clear_extremity_circles();
    // After a clear: the circles shown again, reset. Otherwise nothing.
    void set_extremity_circles();

private:
    // A name that is not an activated trigger changes no circle and is reported.
    void _update_circle(const std::string& extremity, std::int64_t repeats, bool activated);

    DiagnosticLines _diagnostics;
    ExtremityCircles _extremity_circles;
    directx_actions::ScanCodeActions _actions;
    directx_actions::Keyboard& _keyboard;
    bool _circles_displaying = true;
};

// "ExtremityActions": trigger_action, held_action, release_action and clear_extremity_circles of
// the one ExtremityActions, made on the first request. Every request shows the circles again after
// a clear, before the function name is looked up.
TriggerFunction _get_extremity_actions_func(GestureEventHandlers& handlers, const std::string& function_name);

}  // namespace corvalo
