/*
 * Turns an action's outcome into a string, copying what() before the caught exception is
 * destroyed.
 */
#include "support/error_message.hpp"

#include "core/errors.hpp"

namespace corvalo::testing {

std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const RuntimeError& error) {
        return error.what();
    }
    return "(no error)";
}

}  // namespace corvalo::testing
