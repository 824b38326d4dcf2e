#pragma once
// InAirKeyboardEditor: in_air_keyboard.json, without conversion.

#include "tools/json_editors/json_editor.hpp"

namespace corvalo {

class InAirKeyboardEditor : public JSONEditor {
public:
    InAirKeyboardEditor() : JSONEditor("in_air_keyboard.json") {}
};

}  // namespace corvalo
