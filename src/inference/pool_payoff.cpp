/*
 * Decides by measurement whether work should go to a pool: the same work is timed alone and on the
 * pool, and the two costs are compared. The callbacks really run, several times each, so they must
 * be repeatable.
 */
#include "inference/pool_payoff.hpp"

#include <chrono>
#include <ctime>

namespace corvalo::inference {
namespace {

constexpr double most_pool_cost = 1.3;
constexpr int timed_runs = 2;
// How far over the pool's bound its first run may be for the pool to be timed further.
constexpr double first_run_slack = 3;

double thread_seconds() {
    timespec now{};
    // This clock counts the calling thread only and misses the pool's workers, which is why the
    // pool is charged wall time multiplied by its threads.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

RunCost timed_run(const std::function<void()>& work) {
    const double thread_start = thread_seconds();
    const double wall_start = wall_seconds();
    work();
    return {thread_seconds() - thread_start, wall_seconds() - wall_start};
}

}  // namespace

RunCost cheapest_run(const std::function<void()>& work) {
    RunCost cheapest = timed_run(work);
    for (int run = 1; run < timed_runs; ++run) {
        const RunCost cost = timed_run(work);
        if (cost.wall_seconds < cheapest.wall_seconds) cheapest = cost;
    }
    return cheapest;
}

bool pool_pays(int thread_count, const RunCost& on_pool, const RunCost& alone) {
    // With 10 ms alone, 4 threads taking 3 ms cost 12 ms and pay (limit 13 ms); at 3.5 ms they
    // cost 14 ms and do not.
    return thread_count * on_pool.wall_seconds <= most_pool_cost * alone.thread_seconds;
}

bool pool_pays_for(int thread_count, const std::function<void()>& on_pool, const std::function<void()>& alone) {
    alone();
    const RunCost alone_cost = cheapest_run(alone);
    // The pool's warm-up run, and the quick way out.
    const RunCost first_on_pool = timed_run(on_pool);
    if (thread_count * first_on_pool.wall_seconds > first_run_slack * most_pool_cost * alone_cost.thread_seconds) return false;
    return pool_pays(thread_count, cheapest_run(on_pool), alone_cost);
}

}  // namespace corvalo::inference
