#pragma once
// A thread of its own that runs the tasks given to it one after the other, and the tasks of one
// batch that a caller waits for.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace corvalo::hand_tracking {

class WorkerThread {
public:
    WorkerThread();
    // Runs the tasks still queued, then joins the thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Queues `task` after the tasks already given; the future is ready when it has run and holds
    // what it threw.
    std::future<void> post(std::function<void()> task);

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the members it reads exist
};

// Posted tasks that a caller waits for before the data they read or write goes away.
class PendingTasks {
public:
    PendingTasks() = default;
    // Waits for the tasks still running; what they threw is dropped (the caller is failing already).
    ~PendingTasks();
    PendingTasks(const PendingTasks&) = delete;
    PendingTasks& operator=(const PendingTasks&) = delete;

    void add(std::future<void> task);
    // Waits for every task; rethrows the first failure, in the order the tasks were added.
    void finish();

private:
    std::vector<std::future<void>> tasks_;
};

}  // namespace corvalo::hand_tracking
