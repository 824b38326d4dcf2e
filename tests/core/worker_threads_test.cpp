/*
 * Checks that the tasks of a batch run at the same time, each on a thread of its own, and that
 * run_each returns after the last one has ended. Threads are kept between batches and are bound to
 * the position of a task, so the same index meets the same thread again.
 */
#include "core/worker_threads.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include <unistd.h>

namespace corvalo {
namespace {

// Kernel thread ids: a thread started later never has an ended thread's id, as a std::thread::id may.
using ThreadIds = std::vector<pid_t>;

// Runs `count` tasks that each record the thread they ran on.
ThreadIds run_recording(WorkerThreads& workers, std::size_t count) {
    // Sized before the tasks start and not resized later, so each task can write its own element
    // without a lock. Elements start as 0, which marks a task that has not run.
    ThreadIds ran_on(count);
    std::vector<std::function<void()>> tasks;
    for (std::size_t index = 0; index < count; ++index) {
        tasks.emplace_back([&ran_on, index] { ran_on[index] = gettid(); });
    }
    workers.run_each(tasks);
    return ran_on;
}

TEST(FramePassWorkers, EachTaskHasItsOwnThreadKeptForLaterBatches) {
    WorkerThreads workers;
    const ThreadIds first = run_recording(workers, 2);
    ASSERT_EQ(std::set<pid_t>(first.begin(), first.end()).size(), 2u);
    for (const auto& id : first) {
        EXPECT_NE(id, 0) << "run_each returned before a task ended";
        EXPECT_NE(id, gettid());
    }
    EXPECT_EQ(run_recording(workers, 2), first);

    const ThreadIds fewer = run_recording(workers, 1);
    EXPECT_EQ(fewer, ThreadIds{first[0]});
    const ThreadIds more = run_recording(workers, 3);
    // A larger batch keeps the two known threads in their places and adds a third.
    EXPECT_EQ(ThreadIds(more.begin(), more.begin() + 2), first);
    EXPECT_EQ(workers.size(), 3u);
    EXPECT_EQ(run_recording(workers, 0), ThreadIds{});
}

TEST(FramePassWorkers, TasksOfABatchRunAtTheSameTime) {
    WorkerThreads workers;
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    std::vector<bool> met(2, false);
    std::vector<std::function<void()>> tasks;
    for (std::size_t index = 0; index < 2; ++index) {
        tasks.emplace_back([&, index] {
            std::unique_lock lock(mutex);
            ++waiting;
            arrived.notify_all();
            // Waiting releases the mutex, so the other task can enter and raise the count to 2.
            // Run one after the other, the first task would time out with false instead of
            // hanging. The wait returns with the mutex held, which matters because vector<bool>
            // packs both flags into shared storage.
            met[index] = arrived.wait_for(lock, std::chrono::seconds(20), [&] { return waiting == 2; });
        });
    }
    workers.run_each(tasks);
    EXPECT_EQ(met, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace corvalo
