#pragma once
// EventEditor: events.json, its arrays loaded as fixed sequences.

#include "tools/json_editors/json_editor.hpp"

namespace corvalo {

class EventEditor : public JSONEditor {
public:
    static constexpr const char* FILE_NAME = "events.json";
    EventEditor() : JSONEditor(FILE_NAME, IterType::fixed_sequence) {}
};

}  // namespace corvalo
