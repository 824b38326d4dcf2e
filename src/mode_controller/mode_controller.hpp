#pragma once
// ModeController: the interaction modes, each a set of events; switches the engine from the events of
// the current mode to those of the requested one between frames.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/model.hpp"
#include "event_mapper/event_mapper.hpp"
#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "gesture_events/gesture_events.hpp"
#include "gesture_loader/gesture_loader.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo {

class View;

// The kinds of things a switch builds; tests replace them with fakes.
struct ClassTables {
    EventClassTable event_classes = GestureEvents::standard_classes();
    HandlerTable handlers = GestureEventHandlers::standard_handlers();
    ModuleTable modules = GestureLoader::standard_modules();
};

class ModeController {
public:
    // Takes `modes`, `iteration_order` and `default` from the mode table (a missing member fails with
    // MissingKeyError carrying its name), creates the handler registry with this controller's
    // set_next_mode, the view and `handler_services` (the platform the handlers act on, their
    // diagnostic stream), and the event mapper over the event definitions (both kept by
    // reference, loaded at start-up), then switches the default mode's events in.
    ModeController(Model& model, View* view, const Json& mode_config, Json& event_definitions,
                   ClassTables tables = {}, HandlerServices handler_services = {});
    ModeController(const ModeController&) = delete;
    ModeController& operator=(const ModeController&) = delete;

    // Requests a mode for the next change_mode_if_needed: the given name (not checked here), or without
    // one the successor of the current mode in iteration_order (MissingKeyError when it has none).
    void set_next_mode(const std::optional<std::string>& mode = std::nullopt);

    // Switches the difference of the two event sets when a mode is pending. An unknown mode fails
    // with MissingKeyError carrying its name before anything changes. The current mode changes only
    // when the switch succeeds; a request made during the switch stays pending.
    void change_mode_if_needed();

    // Removes every event of the current mode; a pending request is never carried out.
    void close();

private:
    const std::set<std::string>& _events_of(const std::string& mode) const;

    std::map<std::string, std::set<std::string>> _modes;
    std::map<std::string, std::string> _iteration_order;
    std::string _current_mode;
    std::string _next_mode;
    Model& _model;
    GestureEventHandlers _event_handlers;
    EventMapper _event_mapper;
};

}  // namespace corvalo
