/*
 * Serializes a document after walking all of it for numbers JSON cannot hold. The walk must come
 * first, because the library would write NaN or infinity as null without an error. Text that is
 * not valid UTF-8 is caught later, when `dump` throws and the error is translated.
 */
#include "tools/json_editors/json_encoder.hpp"

#include <cmath>

#include "core/errors.hpp"

namespace corvalo {

void JSONEncoder::check_expressible(const Json& value) {
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        throw TypeError("Object of type float " + std::to_string(value.get<double>()) + " is not JSON serializable");
    }
    if (value.is_structured()) {
        for (const auto& element : value) check_expressible(element);
    }
}

std::string JSONEncoder::encode(const Json& document, int indent) {
    check_expressible(document);
    try {
        return document.dump(indent, ' ', true);
    } catch (const nlohmann::json::type_error& error) {
        throw TypeError(std::string("Object is not JSON serializable: ") + error.what());
    }
}

}  // namespace corvalo
