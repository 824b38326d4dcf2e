#pragma once
// The one line a person reads when a run ends by an error.

#include <exception>
#include <string>

namespace corvalo {

// "corvalo: " followed by the error's kind, its message, and the data file and key path it
// concerns where they are known, e.g. `corvalo: missing key "iteration_order" in mode_controller.json`.
std::string describe_error(const std::exception& error);

}  // namespace corvalo
