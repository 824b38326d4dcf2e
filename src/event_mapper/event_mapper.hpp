#pragma once
// EventMapper: builds events from their definitions in events.json and switches them into the
// engine, after the gesture loader has added the gestures they use.

#include <set>
#include <string>

#include "core/model.hpp"
#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "gesture_events/gesture_events.hpp"
#include "gesture_loader/gesture_loader.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo {

class EventMapper {
public:
    // Keeps the handler registry (not owned) and the event definitions themselves (not a copy; they
    // outlive the mapper); creates the event-class registry and the gesture loader, which reads
    // gestures.json.
    EventMapper(GestureEventHandlers& event_handlers, Json& event_definitions,
                EventClassTable event_classes = GestureEvents::standard_classes(),
                ModuleTable modules = GestureLoader::standard_modules());

    // Builds every event to add (class, args, triggers, roles), then has the loader add their
    // gestures, then lets the engine switch. A failure while building leaves the engine unchanged.
    // An event name without a definition, or a definition without one of its four members, fails
    // with MissingKeyError carrying the name.
    void switch_events_in_model(Model& model, const std::set<std::string>& event_names_to_remove,
                                const std::set<std::string>& event_names_to_add);

    // Trigger type -> the handler registry's function for the definition's (handler, function) pair.
    // A pair that is not two texts fails with TypeError naming the trigger type.
    TriggerFunctions _get_trigger_functions(const Json& trigger_to_name);

    // Editing of the definitions in memory; events already built keep what they were built with.
    void change_event_triggers(const std::string& event_name, const Json& triggers);
    void change_event_args(const std::string& event_name, const Json& args);
    void change_event_bodyparts(const std::string& event_name, const Json& bodyparts);
    // Checks the trigger types and roles against the class's declarations; stores or replaces.
    void add_new_event(const std::string& event_name, const std::string& event_type, const Json& args,
                       const Json& bodyparts, const Json& triggers);
    void remove_event(const std::string& event_name);

private:
    // Errors are located in events.json at the event's name.
    std::shared_ptr<GestureEvent> _build_event(const std::string& event_name);
    std::shared_ptr<GestureEvent> _build_event_from(const std::string& event_name, const Json& definition);
    Json& _definition_to_change(const std::string& event_name, const std::string& what);

    GestureEvents _event_classes;
    GestureEventHandlers& _event_handlers;
    GestureLoader _gesture_loader;
    Json& _events;
};

}  // namespace corvalo
