/*
 * Runs posted tasks in order on one thread and lets a caller wait for a batch of them. The mutex
 * guards the queue and the stop flag; results and exceptions travel through the futures.
 */
#include "hand_module/tracking/worker_thread.hpp"

namespace corvalo::hand_tracking {

WorkerThread::WorkerThread() : thread_([this] { serve(); }) {}

WorkerThread::~WorkerThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::future<void> WorkerThread::post(std::function<void()> task) {
    std::packaged_task<void()> packaged(std::move(task));
    std::future<void> done = packaged.get_future();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(packaged));
    }
    wake_.notify_one();
    return done;
}

void WorkerThread::serve() {
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // An empty queue here means stopping, so tasks queued before the stop still run.
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock, so others can post meanwhile; the packaged task keeps an
        // exception for its future.
        task();
    }
}

PendingTasks::~PendingTasks() {
    for (std::future<void>& task : tasks_) {
        if (task.valid()) task.wait();
    }
}

void PendingTasks::add(std::future<void> task) { tasks_.push_back(std::move(task)); }

void PendingTasks::finish() {
    // Every task has ended before get() can throw, so none still uses the caller's data.
    for (std::future<void>& task : tasks_) task.wait();
    std::vector<std::future<void>> done = std::move(tasks_);
    tasks_.clear();
    for (std::future<void>& task : done) task.get();
}

}  // namespace corvalo::hand_tracking
