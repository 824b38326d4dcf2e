/*
 * Pins down how pools are shared: the same size gives the same pool, another size another pool,
 * one gives null and zero throws.
 */
#include "inference/thread_pool.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace corvalo::inference {
namespace {

TEST(SharedThreadPool, OnePoolPerSizeForTheWholeProcess) {
    const pthreadpool_t two = shared_thread_pool(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(pthreadpool_get_threads_count(two), 2u);
    EXPECT_EQ(shared_thread_pool(2), two) << "a second runner shares the threads";
    const pthreadpool_t three = shared_thread_pool(3);
    EXPECT_NE(three, two);
    EXPECT_EQ(pthreadpool_get_threads_count(three), 3u);
    // Null is usable as a pool: pthreadpool then runs the work on the calling thread.
    EXPECT_EQ(shared_thread_pool(1), nullptr) << "one thread is the caller's own";
    EXPECT_THROW(shared_thread_pool(0), ValueError);
}

}  // namespace
}  // namespace corvalo::inference
