#pragma once
// The message of the error an action raises, for tests that compare it whole.

#include <functional>
#include <string>

namespace corvalo::testing {

// Runs `action` and returns what() of the RuntimeError it throws, or "(no error)" when it returns.
// Any other exception passes through.
std::string message_of(const std::function<void()>& action);

}  // namespace corvalo::testing
