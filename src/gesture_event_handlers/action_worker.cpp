/*
 * Passes actions from the callers of post to one thread through a deque that the mutex guards.
 * post and the destructor change the shared state under the lock and notify after releasing it.
 * _run_queue takes one action out under the lock and runs it unlocked, so an action may itself
 * post without deadlock.
 */
#include "gesture_event_handlers/action_worker.hpp"

#include <exception>
#include <utility>

namespace corvalo {

ActionWorker::ActionWorker(std::string owner, DiagnosticLines& diagnostics, std::function<void()> after_failure)
    : _owner(std::move(owner)), _diagnostics(diagnostics), _after_failure(std::move(after_failure)),
      _thread([this] { _run_queue(); }) {}

ActionWorker::~ActionWorker() {
    {
        const std::lock_guard lock(_mutex);
        _closing = true;
    }
    _queued.notify_one();
    _thread.join();
}

void ActionWorker::post(std::string action_name, std::function<void()> action) {
    {
        const std::lock_guard lock(_mutex);
        _queue.push_back({std::move(action_name), std::move(action)});
    }
    _queued.notify_one();
}

void ActionWorker::_run_queue() {
    while (true) {
        Action action;
        {
            std::unique_lock lock(_mutex);
            _queued.wait(lock, [this] { return _closing || !_queue.empty(); });
            if (_queue.empty()) return;  // closing, and nothing is left to run
            action = std::move(_queue.front());
            _queue.pop_front();
        }
        // The clean-up goes through _run as well, so its own exception cannot end the thread; its
        // result is dropped, so a failed clean-up does not start another.
        if (!_run(action) && _after_failure) _run({"the clean-up after " + action.name, _after_failure});
    }
}

bool ActionWorker::_run(const Action& action) {
    try {
        action.run();
        return true;
    } catch (const std::exception& error) {
        _diagnostics.write(_owner + ": " + action.name + " stopped: " + error.what());
    } catch (...) {
        _diagnostics.write(_owner + ": " + action.name + " stopped by an unknown error");
    }
    return false;
}

}  // namespace corvalo
