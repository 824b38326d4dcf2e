#include "inference/pool_payoff.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace corvalo::inference {
namespace {

TEST(PoolPayoff, ThePoolPaysUpToAThirdMoreProcessorTime) {
    struct Case {
        int threads;
        RunCost on_pool;
        RunCost alone;
        bool pays;
    };
    const Case cases[] = {
        {4, {0.001, 0.0030}, {0.0100, 0.0100}, true},   // 12 ms of threads for 10 ms alone
        {4, {0.001, 0.0035}, {0.0100, 0.0100}, false},  // 14 ms
        {2, {0.001, 0.0064}, {0.0100, 0.0100}, true},   // 12.8 ms, just inside
        // The thread's processor time counts alone, not its wall time stretched by other programs.
        {4, {0.001, 0.0035}, {0.0100, 0.0200}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pool_pays(c.threads, c.on_pool, c.alone), c.pays)
            << c.threads << " threads, " << c.on_pool.wall_seconds << " s on the pool";
    }
}

// Keeps the calling thread busy for `seconds` of its own processor time.
void burn(double seconds) {
    const auto used = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    const double end = used() + seconds;
    while (used() < end) {
    }
}

TEST(PoolPayoff, TimesBothWaysAndGivesUpOnAPoolFarOffAtOnce) {
    int pool_runs = 0;
    int alone_runs = 0;
    // Work that waits on the pool while alone it costs next to nothing.
    const auto waiting_pool = [&] {
        ++pool_runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    const bool waiting_pool_pays = pool_pays_for(4, waiting_pool, [&] { ++alone_runs; });
    EXPECT_FALSE(waiting_pool_pays);
    EXPECT_EQ(pool_runs, 1) << "not timed again after a first run far off";
    EXPECT_EQ(alone_runs, 3) << "a warm-up and two timed runs";

    pool_runs = 0;
    const bool quick_pool_pays = pool_pays_for(4, [&] { ++pool_runs; }, [] { burn(0.05); });
    EXPECT_TRUE(quick_pool_pays);
    EXPECT_EQ(pool_runs, 3);
}

}  // namespace
}  // namespace corvalo::inference
