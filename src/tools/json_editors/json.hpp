#pragma once
// The JSON document type: objects keep member order, integers stay apart from reals.

#include <string>

#include <nlohmann/json.hpp>

namespace corvalo {

using Json = nlohmann::ordered_json;

// Python-style truth test: null, false, 0, "", [] and {} are false, everything else true.
bool is_truthy(const Json& value);

// The value as JSON text, shortened for an error message.
std::string excerpt(const Json& value);

// The value itself when it is an object; otherwise TypeError "<what> must be an object, not <value>".
const Json& require_object(const Json& value, const std::string& what);

// The member of the object `what` names: TypeError as above when it is no object, MissingKeyError
// carrying the name when the member is absent.
const Json& require_member(const Json& object, const std::string& name, const std::string& what);

}  // namespace corvalo
