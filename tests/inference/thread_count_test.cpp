/*
 * Checks that the core count follows the affinity mask of the process, and that the thread count
 * is the smaller of that count and the caller's limit, but at least one. The last checks run with
 * the mask narrowed to a single core.
 */
#include "inference/thread_count.hpp"

#include <gtest/gtest.h>
#include <sched.h>

namespace corvalo::inference {
namespace {

// Runs `check` with the process limited to its first allowed core, then restores the mask.
template <typename Check>
void on_one_core(Check check) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    // The first allowed core need not be core 0: with cores 4 to 7 allowed, the loop stops at 4.
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    check();
    // A failed EXPECT inside `check` does not leave it, so the mask is still put back for later
    // tests.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(InferenceThreadCount, FollowsTheCoresTheProcessMayUse) {
    EXPECT_GE(available_cores(), 1);
    EXPECT_EQ(inference_thread_count(4), std::min(available_cores(), 4));
    EXPECT_EQ(inference_thread_count(0), 1) << "never fewer than one thread";
    on_one_core([] {
        EXPECT_EQ(available_cores(), 1);
        EXPECT_EQ(inference_thread_count(4), 1) << "more threads than cores only wait for each other";
    });
}

}  // namespace
}  // namespace corvalo::inference
