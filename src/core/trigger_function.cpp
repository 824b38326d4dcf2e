/*
 * Names the kind of a trigger value for error messages.
 */
#include "core/trigger_function.hpp"

namespace corvalo {

std::string describe_trigger_value(const TriggerValue& value) {
    // In the order of TriggerValue's alternatives: an std::int64_t has index 2, giving "an
    // integer".
    static const std::array<const char*, std::variant_size_v<TriggerValue>> kinds = {
        "none", "a boolean", "an integer", "a real number", "text", "active landmarks"};
    return kinds[value.index()];
}

}  // namespace corvalo
