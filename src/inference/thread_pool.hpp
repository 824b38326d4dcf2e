#pragma once
// The inference threads that all models of the process share.

#include <pthreadpool.h>

namespace corvalo::inference {

// The process's pool of `thread_count` threads (the caller's among them), started on first use
// and shared by every model runner that asks for that many; null for one thread, which runs on
// the caller alone. Its workers sleep in the kernel between inferences. Calls from several
// threads at once take turns. Throws ValueError below one thread, RuntimeError when the threads
// cannot be started.
pthreadpool_t shared_thread_pool(int thread_count);

}  // namespace corvalo::inference
