/*
 * Reads single configuration values and checks their type before converting them, so an unusable
 * setting fails with its key path and the offending value in the message.
 */
#include "hand_module/hand_settings.hpp"

#include <limits>

#include "core/errors.hpp"
#include "tools/config.hpp"

namespace corvalo {

double config_real(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    if (!value.is_number()) throw TypeError(key_path + " must be a number, not " + value.dump());
    return value.get<double>();
}

int config_whole_number(const std::string& key_path, int minimum) {
    const Json& value = Config::getinstance().get_data(key_path);
    // The type test comes first, so 2.0 is refused as a float; the range is tested as long long,
    // so 3000000000 is refused before narrowing to int.
    if (!value.is_number_integer() || value.get<long long>() < minimum ||
        value.get<long long>() > std::numeric_limits<int>::max()) {
        throw ValueError(key_path + " must be a whole number of at least " + std::to_string(minimum) + ", not " +
                         value.dump());
    }
    return value.get<int>();
}

}  // namespace corvalo
