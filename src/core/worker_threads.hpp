#pragma once
// WorkerThreads: threads kept from one batch of tasks to the next, so a frame pass starts none.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvalo {

class WorkerThreads {
public:
    WorkerThreads() = default;
    // Stops and joins every worker.
    ~WorkerThreads();

    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs task i on worker i (started on first need, then kept) and returns once every task has
    // ended. The tasks must not throw. When a worker cannot be started, throws before any task runs.
    void run_each(const std::vector<std::function<void()>>& tasks);

    std::size_t size() const { return _workers.size(); }

private:
    struct Worker {
        std::function<void()> task;
        std::thread thread;
    };

    void _serve(Worker& worker);

    std::mutex _mutex;
    std::condition_variable _task_given;
    std::condition_variable _all_done;
    std::size_t _running = 0;
    bool _stopping = false;
    std::vector<std::unique_ptr<Worker>> _workers;
};

}  // namespace corvalo
