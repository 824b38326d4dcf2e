#pragma once
// ModeControllerEditor: mode_controller.json, its arrays loaded as sets.

#include <string>

#include "core/errors.hpp"
#include "tools/json_editors/json_editor.hpp"

namespace corvalo {

class ModeControllerEditor : public JSONEditor {
public:
    static constexpr const char* FILE_NAME = "mode_controller.json";
    ModeControllerEditor() : JSONEditor(FILE_NAME, IterType::set) {}

    // Always refused: modes are removed by editing the file.
    [[noreturn]] void remove_object(const std::string&) {
        throw RuntimeError("You can only remove mode controllers manually");
    }
};

}  // namespace corvalo
