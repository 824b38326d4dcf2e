#pragma once
// GestureEditor: gestures.json, each gesture's primitives read as a set of Primitive.

#include <string>

#include "core/ordered_map.hpp"
#include "core/primitive.hpp"
#include "tools/json_editors/json_editor.hpp"

namespace corvalo {

// Module name -> gesture name -> required primitive states, in file order.
using GestureDefinitions = OrderedMap<std::string, OrderedMap<std::string, PrimitiveSet>>;

class GestureEditor : public JSONEditor {
public:
    static constexpr const char* FILE_NAME = "gestures.json";
    GestureEditor() : JSONEditor(FILE_NAME) {}

    // Every module's gestures. Fails with TypeError naming the place where the document does not
    // have the form module -> gesture -> primitive -> boolean.
    GestureDefinitions get_all_data();

    // The primitives of "module/gesture"; a missing member fails with ConfigPathError (the path
    // followed by " does not exist").
    PrimitiveSet get_data(const std::string& path);
};

}  // namespace corvalo
