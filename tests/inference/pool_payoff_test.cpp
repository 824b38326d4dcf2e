#include "inference/pool_payoff.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvalo::inference
