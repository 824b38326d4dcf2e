#pragma once
// ModelRunner: one .tflite model loaded and run on oneDNN, or on XNNPACK with the process's shared inference threads.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace corvalo::inference {

// When a runner with more than one thread hands its work to the pool.
enum class PoolUse { where_it_pays, always };

// What executes the model: oneDNN on the calling thread with its tensors in NHWC or in its
// channel blocks (see `onednn_network.hpp`), or in whichever of the two layouts costs less;
// XNNPACK, which can use the pool; or whichever of the three costs the calling thread the least
// processor time. The choices are timed at load.
enum class Runtime { cheapest, onednn, onednn_nhwc, onednn_blocked, xnnpack };

// From now on runners asked for the cheapest runtime run on oneDNN untimed, as XNNPACK chooses its
// instructions itself and so cannot be limited to fewer.
void keep_cheapest_runtime_to_onednn();

class ModelRunner {
public:
    // Loads the model file and builds its runtime. Fails with RuntimeError naming the file for a
    // missing, truncated or damaged file, and naming the operator and its index for an operator or
    // option that is not supported. With XNNPACK and more than one thread, times a few runs on the
    // shared pool of `thread_count` threads and on the calling thread alone, and keeps the pool only
    // where its processor time pays (see `pool_payoff.hpp`), or always; oneDNN never uses the pool.
    // ValueError below one thread.
    ModelRunner(const std::string& model_path, int thread_count, PoolUse pool_use = PoolUse::where_it_pays,
                Runtime runtime = Runtime::cheapest);
    ~ModelRunner();
    ModelRunner(const ModelRunner&) = delete;
    ModelRunner& operator=(const ModelRunner&) = delete;

    std::size_t input_count() const;
    std::size_t output_count() const;
    // Dimensions of a float tensor, outermost first (e.g. {1, 192, 192, 3} for NHWC).
    const std::vector<std::size_t>& input_shape(std::size_t index) const;
    const std::vector<std::size_t>& output_shape(std::size_t index) const;
    // Float buffers in row-major order; valid for the runner's lifetime.
    float* input(std::size_t index);
    const float* output(std::size_t index) const;

    // The runtime the runner was built on: onednn_nhwc, onednn_blocked or xnnpack, never one
    // that chooses; another runner of the model made with it runs the same kernels.
    Runtime runtime() const;

    // Whether `run` hands the work to the pool of threads.
    bool runs_on_pool() const;

    // Runs one inference on the current inputs.
    void run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvalo::inference
