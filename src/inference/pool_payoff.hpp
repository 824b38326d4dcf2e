#pragma once
// Whether handing a model's work to the thread pool pays for the processor time it costs.

#include <functional>

namespace corvalo::inference {

// What the cheaper of a few runs of some work cost.
struct RunCost {
    double thread_seconds = 0;  // processor time of the calling thread
    double wall_seconds = 0;
};

// Runs `work` once to warm it up, then `runs` times, and gives the cheapest run.
RunCost cheapest_run(const std::function<void()>& work, int runs = 2);

// The pool pays when its processor time, taken as its `thread_count` threads busy for the whole
// run, is at most 1.3 times the processor time of the calling thread doing the work alone.
bool pool_pays(int thread_count, const RunCost& on_pool, const RunCost& alone);

}  // namespace corvalo::inference
