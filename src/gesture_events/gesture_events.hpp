#pragma once
// GestureEvents: the registry of event classes by class name.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/gesture_event.hpp"
#include "core/ordered_map.hpp"
#include "tools/keyword_arguments.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo {

// What the registry knows of one event class.
struct EventClass {
    // The constructor's parameters: names, kinds and defaults.
    std::vector<Keyword> parameters;
    // Constructs a new event from checked arguments.
    std::function<std::shared_ptr<GestureEvent>(const KeywordArguments&)> construct;
    // The trigger types and roles the class declares, for checking definitions without building an
    // event; roles are none for a class that takes them from its arguments.
    NameSet trigger_types;
    std::optional<NameSet> bodypart_types;

    // A new, independent event built from a definition's `args`. Fails with TypeError naming the
    // class and the member for an unknown, missing or wrongly typed member.
    std::shared_ptr<GestureEvent> create(const std::string& class_name, const Json& args) const;
};

// Class name -> event class.
using EventClassTable = OrderedMap<std::string, EventClass>;

class GestureEvents {
public:
    // The system's event classes, one line each in gesture_events.cpp.
    static EventClassTable standard_classes();

    explicit GestureEvents(EventClassTable classes = standard_classes());

    // The class registered under the exact name; any other name fails with RuntimeError
    // "Attempt to get an undefined event :" followed by the name.
    const EventClass& get_event(const std::string& name) const;

private:
    EventClassTable _events;
};

}  // namespace corvalo
