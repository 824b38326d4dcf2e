/*
 * Binds `JSONEditor` to its file with the default `IterType::none`, so constructing it loads the
 * document.
 */
#pragma once
// InAirKeyboardEditor: in_air_keyboard.json, without conversion.

#include "tools/json_editors/json_editor.hpp"

namespace corvalo {

class InAirKeyboardEditor : public JSONEditor {
public:
    static constexpr const char* FILE_NAME = "in_air_keyboard.json";
    InAirKeyboardEditor() : JSONEditor(FILE_NAME) {}
};

}  // namespace corvalo
