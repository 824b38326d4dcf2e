#pragma once
// Typed reads of the hand module's configuration values.

#include <string>

namespace corvalo {

// The number at the key path of config.json. Fails with the configuration's error for a missing
// path and with TypeError naming the path for a value that is not a number (booleans included).
double config_real(const std::string& key_path);

// The whole number at the key path, at least `minimum`; fails with ValueError naming the path
// otherwise.
int config_whole_number(const std::string& key_path, int minimum);

}  // namespace corvalo
