#pragma once
// Reading the events' numeric settings from config.json.

#include <cstdint>
#include <string>

namespace corvalo {

// The whole number at the configuration key path. A missing path fails with ConfigPathError
// ("<path> does not exist."); any other value fails with TypeError naming the path.
std::int64_t whole_number_setting(const std::string& key_path);

}  // namespace corvalo
