/*
 * A value passes only if the JSON holds it as an integer: 3 is returned, 3.0 fails with TypeError.
 */
#include "gesture_events/event_settings.hpp"

#include "core/errors.hpp"
#include "tools/config.hpp"

namespace corvalo {

std::int64_t whole_number_setting(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    if (!value.is_number_integer()) throw TypeError(key_path + " must be a whole number, not " + value.dump());
    return value.get<std::int64_t>();
}

}  // namespace corvalo
