#pragma once
// Typed reads of config.json values. A missing path fails with the configuration's error
// ("<path> does not exist."); a value of the wrong kind fails naming the path.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tools/config.hpp"

namespace corvalo {

// The number at the key path; TypeError for a value that is not a number (booleans included).
double config_real(const std::string& key_path);

// The whole number at the key path; TypeError for any other value.
std::int64_t config_integer(const std::string& key_path);

// The text at the key path; TypeError for any other value.
std::string config_text(const std::string& key_path);

// The array of texts at the key path, in order; TypeError for any other value.
std::vector<std::string> config_texts(const std::string& key_path);
// The array of numbers at the key path (empty allowed); TypeError for any other value.
std::vector<double> config_reals(const std::string& key_path);

// ValueError "<path> must be a whole number of at least <minimum>, not <value>".
[[noreturn]] void refuse_whole_number(const std::string& key_path, long long minimum, const Json& value);

// The whole number at the key path, at least `minimum` and within Whole; ValueError otherwise.
template <typename Whole>
Whole config_whole_number(const std::string& key_path, Whole minimum) {
    const Json& value = Config::getinstance().get_data(key_path);
    const auto lowest = static_cast<long long>(minimum);
    const auto highest = static_cast<std::uint64_t>(std::numeric_limits<Whole>::max());
    bool fits = false;
    if (value.is_number_unsigned()) {
        const auto whole = value.get<std::uint64_t>();
        fits = whole <= highest && (lowest <= 0 || whole >= static_cast<std::uint64_t>(lowest));
    } else if (value.is_number_integer()) {
        const auto whole = value.get<long long>();
        fits = whole >= lowest && (whole < 0 || static_cast<std::uint64_t>(whole) <= highest);
    }
    if (!fits) refuse_whole_number(key_path, lowest, value);
    return value.get<Whole>();
}

// The whole number at the key path, from `minimum` to `maximum`; ValueError "<path> must be a whole
// number from <minimum> to <maximum>, not <value>" otherwise.
int config_whole_number_between(const std::string& key_path, int minimum, int maximum);

}  // namespace corvalo
