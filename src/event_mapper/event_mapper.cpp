/*
 * Builds live events from their JSON definitions and edits those definitions. A switch builds the
 * new events with their handlers and body part roles, gives the model the gestures they use, then
 * exchanges the events. The editing methods change only the definitions, so an event already in a
 * model is not rebuilt until a later switch names it among those to add.
 */
#include "event_mapper/event_mapper.hpp"

#include <utility>

#include "core/errors.hpp"
#include "tools/json_editors/event_editor.hpp"

namespace corvalo {
namespace {

const Json& member(const Json& definition, const std::string& name) {
    return require_member(definition, name, "an event definition");
}

BodypartNames bodypart_names_from(const Json& bodyparts) {
    BodypartNames names;
    for (const auto& [bodypart, role] : require_object(bodyparts, "bodypart_names_to_type").items()) {
        // Tested before the conversion so that the error names the body part: a role of 3 for
        // "hand" gives "the role of body part hand must be text, not 3".
        if (!role.is_string()) throw TypeError("the role of body part " + bodypart + " must be text, not " + role.dump());
        names.emplace(bodypart, role.get<std::string>());
    }
    return names;
}

}  // namespace

EventMapper::EventMapper(GestureEventHandlers& event_handlers, Json& event_definitions, EventClassTable event_classes,
                         ModuleTable modules)
    : _event_classes(std::move(event_classes)),
      _event_handlers(event_handlers),
      _gesture_loader(std::move(modules)),
      _events(event_definitions) {}

void EventMapper::switch_events_in_model(Model& model, const std::set<std::string>& event_names_to_remove,
                                         const std::set<std::string>& event_names_to_add) {
    NamedEvents new_events;
    std::set<std::string> gesture_names;
    // Every event is built before the model is touched, so a definition that fails to build leaves
    // the model as it was.
    for (const auto& event_name : event_names_to_add) {
        auto event = _build_event(event_name);
        // Read before the event is moved into the map below. The set merges gestures that several
        // new events share.
        gesture_names.insert(event->get_all_used_gestures().begin(), event->get_all_used_gestures().end());
        new_events.insert_or_assign(event_name, std::move(event));
    }
    _gesture_loader.add_gestures_to_model(model, gesture_names);
    model.switch_events(event_names_to_remove, new_events);
}

std::shared_ptr<GestureEvent> EventMapper::_build_event(const std::string& event_name) {
    const auto definition = located_in(EventEditor::FILE_NAME, "", [&] {
        return require_object(_events, "the event definitions").find(event_name);
    });
    // An unknown name ends here, so the build below never dereferences the end iterator.
    if (definition == _events.end()) {
        throw located(MissingKeyError(event_name).naming("event"), EventEditor::FILE_NAME);
    }
    return located_in(EventEditor::FILE_NAME, event_name, [&] { return _build_event_from(event_name, *definition); });
}

std::shared_ptr<GestureEvent> EventMapper::_build_event_from(const std::string& event_name, const Json& definition) {
    const Json& type = member(definition, "type");
    if (!type.is_string()) throw TypeError("the type of event " + event_name + " must be text, not " + type.dump());

    const EventClass& event_class = _event_classes.get_event(type.get<std::string>());
    // The event is created from its type and arguments alone; its trigger functions and body part
    // names are set afterwards, and it is returned only when all of them were accepted.
    auto event = event_class.create(type.get<std::string>(), member(definition, "args"));
    event->set_trigger_functions(_get_trigger_functions(member(definition, "triggers")));
    event->set_bodypart_names(bodypart_names_from(member(definition, "bodypart_names_to_type")));
    return event;
}

TriggerFunctions EventMapper::_get_trigger_functions(const Json& trigger_to_name) {
    TriggerFunctions functions;
    for (const auto& [trigger_type, pair] : require_object(trigger_to_name, "triggers").items()) {
        // The array and size tests come first, so elements 0 and 1 are read only from an array of
        // two. For example, "start": ["mouse", "press"] binds the trigger "start" to the handler
        // function looked up with "mouse" and "press".
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            throw TypeError("the handler of trigger " + trigger_type + " must be two texts, not " + pair.dump());
        }
        functions[trigger_type] = _event_handlers.get_handler_func(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    return functions;
}

// Returns a reference into the definitions, so the callers' assignments change the stored entry.
// The look-up comes first because indexing with an unknown name would create a new, incomplete
// event. The text in what serves only the error message.
Json& EventMapper::_definition_to_change(const std::string& event_name, const std::string& what) {
    const auto definition = _events.find(event_name);
    if (definition == _events.end()) throw RuntimeError("Attempt to change " + what + " of an undefined event " + event_name);
    return *definition;
}

void EventMapper::change_event_triggers(const std::string& event_name, const Json& triggers) {
    // Replaces the whole member, so triggers absent from the new value are dropped. The shape of
    // the pairs is checked when the event is next built.
    _definition_to_change(event_name, "triggers")["triggers"] = triggers;
}

void EventMapper::change_event_args(const std::string& event_name, const Json& args) {
    _definition_to_change(event_name, "args")["args"] = args;
}

void EventMapper::change_event_bodyparts(const std::string& event_name, const Json& bodyparts) {
    _definition_to_change(event_name, "bodyparts")["bodypart_names_to_type"] = bodyparts;
}

void EventMapper::add_new_event(const std::string& event_name, const std::string& event_type, const Json& args,
                                const Json& bodyparts, const Json& triggers) {
    const EventClass& event_class = _event_classes.get_event(event_type);
    // Wrong names are collected rather than thrown at the first, so one error lists them all: with
    // only "start" accepted, the triggers "start", "foo" and "bar" leave " foo" and " bar" in the
    // message. An empty text means that every trigger type was accepted.
    std::string wrong_triggers;
    for (const auto& [trigger_type, pair] : triggers.items()) {
        if (!event_class.trigger_types.contains(trigger_type)) wrong_triggers += " " + trigger_type;
    }
    if (!wrong_triggers.empty()) {
        throw RuntimeError("Failed to add a new event mapping. incorrect trigger types given:" + wrong_triggers);
    }
    std::string wrong_roles;
    // A class without bodypart_types has its roles left unchecked here, and the body parts are not
    // even read. Otherwise a role that is not text already fails with TypeError in
    // bodypart_names_from.
    if (event_class.bodypart_types) {
        for (const auto& [bodypart, role] : bodypart_names_from(bodyparts)) {
            if (!event_class.bodypart_types->contains(role)) wrong_roles += " " + role;
        }
    }
    if (!wrong_roles.empty()) {
        throw RuntimeError("Failed to add a new event mapping. incorrect bodypart types given:" + wrong_roles);
    }
    // Reached only after both checks, so a refused event leaves the definitions unchanged. A
    // definition already held under this name is replaced as a whole. The nested pairs that start
    // with a text become the members of a JSON object.
    _events[event_name] = Json{{"type", event_type}, {"args", args}, {"bodypart_names_to_type", bodyparts},
                               {"triggers", triggers}};
}

void EventMapper::remove_event(const std::string& event_name) {
    // Tested first because erasing an absent key would do nothing and the caller would not learn
    // of it.
    if (!_events.contains(event_name)) {
        throw RuntimeError("Failed to remove event, " + event_name + " has not been previously added");
    }
    _events.erase(event_name);
}

}  // namespace corvalo
