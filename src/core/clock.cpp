/*
 * Serves the standard library's steady clock through the Clock interface, as one shared object
 * without state.
 */
#include "core/clock.hpp"

#include <chrono>

namespace corvalo {
namespace {

class SteadyClock : public Clock {
public:
    double seconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

std::shared_ptr<const Clock> steady_clock() {
    // Created on the first call, and once only even when threads race.
    static const auto clock = std::make_shared<const SteadyClock>();
    return clock;
}

}  // namespace corvalo
