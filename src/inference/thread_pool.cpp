/*
 * Keeps one pthreadpool per thread count in a process-wide map and lends out plain pointers, so
 * callers must not destroy what they get.
 */
#include "inference/thread_pool.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/errors.hpp"

namespace corvalo::inference {
namespace {

struct ThreadPoolDeleter {
    void operator()(pthreadpool_t pool) const { pthreadpool_destroy(pool); }
};

using OwnedPool = std::unique_ptr<pthreadpool, ThreadPoolDeleter>;

}  // namespace

pthreadpool_t shared_thread_pool(int thread_count) {
    if (thread_count < 1) throw ValueError("A model runner needs at least one thread, not " + std::to_string(thread_count));
    if (thread_count == 1) return nullptr;
    static std::mutex mutex;
    static std::map<int, OwnedPool> pools;
    // Held through creation, so two first callers cannot both start a pool for one count.
    std::lock_guard lock(mutex);
    auto& pool = pools[thread_count];
    if (!pool) {
        pool.reset(pthreadpool_create(static_cast<std::size_t>(thread_count)));
        // The null entry stays in the map, and a later call tries again.
        if (!pool) throw RuntimeError("Cannot start " + std::to_string(thread_count) + " inference threads");
    }
    return pool.get();
}

}  // namespace corvalo::inference
