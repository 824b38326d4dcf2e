#pragma once
// Whether handing a model's work to the thread pool pays for the processor time it costs.

#include <functional>

namespace corvalo::inference {

// What one run of some work cost.
struct RunCost {
    double thread_seconds = 0;  // processor time of the calling thread
    double wall_seconds = 0;
};

// The cheapest (by wall time) of a few timed runs of `work`.
RunCost cheapest_run(const std::function<void()>& work);

// The pool pays when its processor time, taken as its `thread_count` threads busy for the whole
// run, is at most 1.3 times the processor time of the calling thread doing the work alone.
bool pool_pays(int thread_count, const RunCost& on_pool, const RunCost& alone);

// Times a few runs of the same work done `alone` and `on_pool` (both warmed up first) and tells
// whether the pool pays for the cheapest of them. A pool whose first run is far off (its threads
// wait for cores that other programs hold) is not timed again, so loading stays quick.
bool pool_pays_for(int thread_count, const std::function<void()>& on_pool, const std::function<void()>& alone);

}  // namespace corvalo::inference
