#pragma once
// JSONEncoder: writes a document in the data files' form (4 spaces a level, members in order,
// shortest round-trip reals, non-ASCII as \u escapes, no final line break).

#include <string>

#include "tools/json_editors/json.hpp"

namespace corvalo {

class JSONEncoder {
public:
    // Fails with TypeError for a value JSON cannot express (a non-finite number, text that is not
    // UTF-8), naming it.
    static std::string encode(const Json& document, int indent);

private:
    static void check_expressible(const Json& value);
};

}  // namespace corvalo
