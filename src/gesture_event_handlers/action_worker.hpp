#pragma once
// ActionWorker: runs the desktop actions of one handler one after another on a thread of its own,
// so the caller returns at once and an action never overtakes one queued before it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "gesture_event_handlers/diagnostic_lines.hpp"

namespace corvalo {

class ActionWorker {
public:
    // Starts the thread. An action that throws ends only itself: one line "<owner>: <action name>
    // stopped: <message>" goes to `diagnostics`, which must outlive the worker, and then
    // `after_failure` runs on the worker (its own error is written the same way).
    ActionWorker(std::string owner, DiagnosticLines& diagnostics, std::function<void()> after_failure = {});
    // Runs every action still queued, then joins the thread.
    ~ActionWorker();
    ActionWorker(const ActionWorker&) = delete;
    ActionWorker& operator=(const ActionWorker&) = delete;

    // Queues `action` and returns at once.
    void post(std::string action_name, std::function<void()> action);

private:
    struct Action {
        std::string name;
        std::function<void()> run;
    };

    void _run_queue();
    // Runs the action; says whether it ended by an error, which is written to the diagnostics.
    bool _run(const Action& action);

    const std::string _owner;
    DiagnosticLines& _diagnostics;
    const std::function<void()> _after_failure;
    std::mutex _mutex;
    std::condition_variable _queued;
    std::deque<Action> _queue;
    bool _closing = false;
    std::thread _thread;  // last: starts once the queue exists
};

}  // namespace corvalo
