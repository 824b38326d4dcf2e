#pragma once
// How many threads an inference runner should use on this machine.

namespace corvalo::inference {

// The processor cores this process may run on (its affinity mask where the system has one), at
// least 1.
int available_cores();

// Threads for a model runner: the available cores, at most `most`.
int inference_thread_count(int most = 4);

}  // namespace corvalo::inference
