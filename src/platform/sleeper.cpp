/*
 * Blocks the calling thread for positive durations; zero and negative values return without
 * sleeping.
 */
#include "platform/sleeper.hpp"

#include <chrono>
#include <thread>

namespace corvalo {

void ThreadSleeper::sleep_for(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace corvalo
