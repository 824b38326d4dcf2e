/*
 * Hands each task of a batch to its own kept thread and waits until the count of running tasks is
 * zero. One mutex guards the task slots, that count and the stop flag.
 */
#include "core/worker_threads.hpp"

namespace corvalo {

WorkerThreads::~WorkerThreads() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _task_given.notify_all();
    for (auto& worker : _workers) worker->thread.join();
}

void WorkerThreads::run_each(const std::vector<std::function<void()>>& tasks) {
    while (_workers.size() < tasks.size()) {
        auto worker = std::make_unique<Worker>();
        // The thread keeps a reference to its Worker, which stays valid as the vector grows
        // because each Worker is allocated separately.
        worker->thread = std::thread(&WorkerThreads::_serve, this, std::ref(*worker));
        _workers.push_back(std::move(worker));
    }
    {
        std::lock_guard lock(_mutex);
        for (std::size_t index = 0; index < tasks.size(); ++index) _workers[index]->task = tasks[index];
        _running = tasks.size();
    }
    _task_given.notify_all();
    std::unique_lock lock(_mutex);
    _all_done.wait(lock, [this] { return _running == 0; });
}

void WorkerThreads::_serve(Worker& worker) {
    std::unique_lock lock(_mutex);
    while (true) {
        _task_given.wait(lock, [&] { return worker.task || _stopping; });
        // A task already given is run first, even when stopping.
        if (!worker.task) return;
        const std::function<void()> task = std::move(worker.task);
        // A moved-from function may still hold something, and the wait above would then run it
        // again.
        worker.task = nullptr;
        // Released while the task runs, so that the workers can run side by side.
        lock.unlock();
        task();
        lock.lock();
        if (--_running == 0) _all_done.notify_one();
    }
}

}  // namespace corvalo
