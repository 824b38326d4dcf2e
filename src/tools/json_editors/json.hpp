#pragma once
// The JSON document type: objects keep member order, integers stay apart from reals.

#include <nlohmann/json.hpp>

namespace corvalo {

using Json = nlohmann::ordered_json;

// Python-style truth test: null, false, 0, "", [] and {} are false, everything else true.
bool is_truthy(const Json& value);

}  // namespace corvalo
