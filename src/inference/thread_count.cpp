/*
 * Sizes a model runner's thread count from the cores open to this process.
 */
#include "inference/thread_count.hpp"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace corvalo::inference {

int available_cores() {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
#endif
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int inference_thread_count(int most) { return std::clamp(available_cores(), 1, std::max(1, most)); }

}  // namespace corvalo::inference
