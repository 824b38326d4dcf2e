#include "inference/pool_payoff.hpp"

#include <chrono>
#include <ctime>

namespace corvalo::inference {
namespace {

constexpr double most_pool_cost = 1.3;

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

RunCost cheapest_run(const std::function<void()>& work, int runs) {
    work();
    RunCost cheapest;
    for (int run = 0; run < runs; ++run) {
        const double thread_start = thread_seconds();
        const double wall_start = wall_seconds();
        work();
        const RunCost cost{thread_seconds() - thread_start, wall_seconds() - wall_start};
        if (run == 0 || cost.wall_seconds < cheapest.wall_seconds) cheapest = cost;
    }
    return cheapest;
}

bool pool_pays(int thread_count, const RunCost& on_pool, const RunCost& alone) {
    return thread_count * on_pool.wall_seconds <= most_pool_cost * alone.thread_seconds;
}

}  // namespace corvalo::inference
