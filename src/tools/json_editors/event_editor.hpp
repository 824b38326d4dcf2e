#pragma once
// EventEditor: events.json, its arrays loaded as fixed sequences.

#include "tools/json_editors/json_editor.hpp"

namespace corvalo {

class EventEditor : public JSONEditor {
public:
    EventEditor() : JSONEditor("events.json", IterType::fixed_sequence) {}
};

}  // namespace corvalo
