// The worker thread runs what it is given in order, off the caller's thread, and hands back what
// a task threw; a batch of tasks is waited for before its data goes away.
#include "hand_module/tracking/worker_thread.hpp"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvalo::hand_tracking {
namespace {

// The two vectors need no lock: only the worker's tasks write them, and the test reads them after
// the last task has finished and the worker is gone.
TEST(WorkerThread, RunsTasksInTheOrderGivenOnAThreadOfItsOwn) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::vector<std::future<void>> done;
    {
        WorkerThread worker;
        for (int i = 0; i < 50; ++i) {
            // i is captured by value because the loop may have moved on, or ended, before the task
            // runs.
            done.push_back(worker.post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            }));
        }
        // Tasks run in order, so waiting for the last one waits for all 50.
        done.back().get();
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    for (std::thread::id id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(WorkerThread, RunsQueuedTasksBeforeItStops) {
    std::atomic<int> ran = 0;
    {
        WorkerThread worker;
        // The futures are dropped, so the count after the block rests on the worker emptying its
        // queue as it is destroyed.
        for (int i = 0; i < 20; ++i) worker.post([&] { ++ran; });
    }
    EXPECT_EQ(ran, 20);
}

TEST(WorkerThread, FailureReachesTheFutureAndTheWorkerGoesOn) {
    WorkerThread worker;
    auto failing = worker.post([] { throw std::runtime_error("broken"); });
    bool later_ran = false;
    auto later = worker.post([&] { later_ran = true; });
    EXPECT_THROW(failing.get(), std::runtime_error);
    // get() also orders the task's write to the plain bool before the read below.
    later.get();
    EXPECT_TRUE(later_ran);
}

// The tasks are spread over two workers, so the third may throw before the second. The order of
// add() decides, not time, and a count of 3 shows that the failure did not cut the waiting short.
TEST(PendingTasks, FinishWaitsForAllAndRethrowsTheFirstFailureInOrder) {
    WorkerThread first, second;
    std::atomic<int> ran = 0;
    PendingTasks pending;
    pending.add(first.post([&] { ++ran; }));
    pending.add(second.post([&] {
        ++ran;
        throw std::invalid_argument("second");
    }));
    pending.add(first.post([&] {
        ++ran;
        throw std::out_of_range("third");
    }));
    EXPECT_THROW(pending.finish(), std::invalid_argument);
    EXPECT_EQ(ran, 3);
    EXPECT_NO_THROW(pending.finish());  // nothing left
}

TEST(PendingTasks, DestructionWaitsForTheTasksStillRunning) {
    WorkerThread worker;
    std::vector<int> written;
    std::atomic<bool> finished = false;
    {
        PendingTasks pending;
        pending.add(worker.post([&] {
            // Long enough that the task is probably still running when the block ends.
            for (int i = 0; i < 100000; ++i) written.push_back(i);
            finished = true;
        }));
        // Its exception must be swallowed: one leaving a destructor would normally end the
        // program.
        pending.add(worker.post([] { throw std::runtime_error("dropped"); }));
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(written.size(), 100000u);
}

}  // namespace
}  // namespace corvalo::hand_tracking
