/*
 * Loads a model, builds the candidate runtimes on shared tensor buffers and settles during
 * construction which one will run it. The candidates are oneDNN networks in one or two layouts and
 * the XNNPACK stages of the execution plan; they are timed against each other when there is more
 * than one, and the losers are released. If the stages win and there is a pool, a second choice
 * decides whether they use it. Afterwards a run goes to the network if one was kept, else through
 * the stages in order.
 */
#include "inference/model_runner.hpp"

#include <xnnpack.h>

#include <atomic>
#include <functional>

#include "core/errors.hpp"
#include "inference/concatenation.hpp"
#include "inference/constant_folding.hpp"
#include "inference/execution_plan.hpp"
#include "inference/onednn_network.hpp"
#include "inference/pool_payoff.hpp"
#include "inference/tensor_buffers.hpp"
#include "inference/tflite_model.hpp"
#include "inference/thread_pool.hpp"
#include "inference/xnnpack_subgraph.hpp"

namespace corvalo::inference {
namespace {

// Shared by the whole process and read when a runner is constructed, so runners that already exist
// are unaffected.
std::atomic<bool> cheapest_kept_to_onednn{false};

void initialize_xnnpack() {
    // The static makes the initialization run once, even with several threads arriving together;
    // its status is kept, so after a failure every later call throws too.
    static const xnn_status status = xnn_initialize(nullptr);
    if (status != xnn_status_success) {
        throw RuntimeError("XNNPACK cannot start on this processor (status " + std::to_string(static_cast<int>(status)) + ")");
    }
}

std::vector<std::vector<std::size_t>> shapes_of(const TfliteModel& model, const std::vector<int>& tensors) {
    std::vector<std::vector<std::size_t>> shapes;
    for (int t : tensors) {
        const auto& tensor = model.tensors[t];
        if (tensor.type != TensorType::float32) {
            throw RuntimeError("Model file " + model.path + ": input or output " + tensor.name + " is not float32");
        }
        shapes.emplace_back(tensor.shape.begin(), tensor.shape.end());
    }
    return shapes;
}

// Tensors that need a buffer when one oneDNN network runs the whole model: its inputs and outputs.
std::vector<bool> model_edges(const TfliteModel& model) {
    std::vector<bool> edges(model.tensors.size(), false);
    for (int input : model.inputs) edges[input] = true;
    for (int output : model.outputs) edges[output] = true;
    return edges;
}

// Model order is kept because the network builder needs each tensor's producer created before its
// readers.
std::vector<std::size_t> unfolded_operators(const TfliteModel& model, const FoldedConstants& constants) {
    std::vector<std::size_t> operators;
    for (std::size_t index = 0; index < model.operators.size(); ++index) {
        if (!constants.is_folded(index)) operators.push_back(index);
    }
    return operators;
}

bool runs_on_onednn_only(Runtime runtime) { return runtime != Runtime::cheapest && runtime != Runtime::xnnpack; }

// The constructor maps the index of the kept network back to this list, so networks are built in
// the same order.
std::vector<OnednnLayout> onednn_layouts(Runtime runtime) {
    switch (runtime) {
        case Runtime::xnnpack: return {};
        case Runtime::onednn_nhwc: return {OnednnLayout::nhwc};
        case Runtime::onednn_blocked: return {OnednnLayout::blocked};
        default: return {OnednnLayout::nhwc, OnednnLayout::blocked};
    }
}

}  // namespace

struct ModelRunner::Impl {
    // One stage: a subgraph, then the operators run outside it.
    struct Stage {
        // Both subgraphs are built on the same buffers, so a run can use either without moving
        // data.
        std::unique_ptr<XnnpackSubgraph> alone;    // on the calling thread
        std::unique_ptr<XnnpackSubgraph> on_pool;  // on the shared pool; none for one thread
        std::vector<Concatenation> outside;
    };

    // Members are initialized in their declaration order, and each of the first four reads those
    // before it. The plan is made even when only oneDNN will run, so its checks of the model apply
    // to every runtime.
    Impl(const std::string& model_path, int thread_count, PoolUse pool_use, Runtime runtime)
        : model(read_tflite_model(model_path)),
          constants(model),
          plan(plan_execution(model, constants)),
          buffers(model, runs_on_onednn_only(runtime) ? model_edges(model) : plan.needs_buffer),
          input_shapes(shapes_of(model, model.inputs)),
          output_shapes(shapes_of(model, model.outputs)) {
        pthreadpool_t pool = shared_thread_pool(thread_count);
        std::vector<std::unique_ptr<OnednnNetwork>> networks;
        const std::vector<OnednnLayout> layouts = onednn_layouts(runtime);
        for (const OnednnLayout layout : layouts) {
            networks.push_back(std::make_unique<OnednnNetwork>(model, constants, unfolded_operators(model, constants), buffers, layout));
        }
        // The stages must exist before the comparison below, which counts them as a candidate only
        // when they are built.
        if (!runs_on_onednn_only(runtime)) build_stages(pool);
        const std::size_t kept = keep_cheapest(std::move(networks));
        // An index equal to the number of layouts means the stages: with two layouts, 0 and 1 are
        // networks and 2 is XNNPACK. With XNNPACK requested there are no layouts, and 0 < 0 is
        // false as well.
        chosen = kept < layouts.size()
                     ? (layouts[kept] == OnednnLayout::nhwc ? Runtime::onednn_nhwc : Runtime::onednn_blocked)
                     : Runtime::xnnpack;
        if (!network && pool != nullptr) {
            // PoolUse::always short-circuits the timing; otherwise the same stages are compared
            // with and without the pool.
            use_pool = pool_use == PoolUse::always ||
                       pool_pays_for(thread_count, [this] { run(true); }, [this] { run(false); });
        }
    }

    void build_stages(pthreadpool_t pool) {
        initialize_xnnpack();
        for (const auto& planned : plan.stages) {
            Stage stage;
            if (!planned.subgraph_operators.empty()) {
                stage.alone = std::make_unique<XnnpackSubgraph>(model, constants, planned.subgraph_operators, buffers, nullptr);
                if (pool != nullptr) {
                    stage.on_pool = std::make_unique<XnnpackSubgraph>(model, constants, planned.subgraph_operators, buffers, pool);
                }
            }
            for (std::size_t index : planned.outside_operators) stage.outside.emplace_back(model, constants, index, buffers);
            stages.push_back(std::move(stage));
        }
    }

    // Of the networks and the stages (when built), all warmed up, the one whose cheapest run took
    // the least of the thread's time; returns the index of the network kept, or the network count
    // when the stages are kept.
    std::size_t keep_cheapest(std::vector<std::unique_ptr<OnednnNetwork>> networks) {
        // Zero is also the network count here, so the caller reads it as the stages being kept.
        if (networks.empty()) return 0;
        // A single candidate needs no timing.
        if (networks.size() == 1 && stages.empty()) {
            network = std::move(networks.front());
            return 0;
        }
        std::vector<std::function<void()>> candidates;
        // The lambdas refer to elements of networks, which must not be resized or moved from until
        // the timing is over.
        for (auto& candidate : networks) candidates.emplace_back([&candidate] { candidate->run(); });
        // Added last, so that its index equals the network count. It runs without the pool, as the
        // measure is the calling thread's time.
        if (!stages.empty()) candidates.emplace_back([this] { run_stages(false); });
        // One untimed run each, so that first-run costs do not count against a candidate.
        for (const auto& candidate : candidates) candidate();
        std::size_t best = 0;
        double best_seconds = 0;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const double seconds = cheapest_run(candidates[c]).thread_seconds;
            // The strict comparison keeps the earlier candidate on a tie: times of 2.0, 1.5 and
            // 1.5 select index 1.
            if (c == 0 || seconds < best_seconds) {
                best = c;
                best_seconds = seconds;
            }
        }
        // Clearing the stages frees their subgraphs; the networks not chosen go with the parameter
        // on return. If the stages win, network stays null, which is what run tests.
        if (best < networks.size()) {
            network = std::move(networks[best]);
            stages.clear();
        }
        return best;
    }

    void run(bool pooled) {
        if (network) return network->run();
        run_stages(pooled);
    }

    void run_stages(bool pooled) {
        for (auto& stage : stages) {
            // A stage may have only outside operators and then has no subgraph. Passing true needs
            // a pool at construction, since on_pool is null otherwise.
            if (stage.alone) (pooled ? stage.on_pool : stage.alone)->run();
            for (auto& operation : stage.outside) operation.run();
        }
    }

    // Declaration order matters for destruction too: stages and network are destroyed before the
    // buffers, constants and model they were built on.
    TfliteModel model;
    FoldedConstants constants;
    ExecutionPlan plan;
    TensorBuffers buffers;
    std::vector<std::vector<std::size_t>> input_shapes;
    std::vector<std::vector<std::size_t>> output_shapes;
    std::vector<Stage> stages;
    std::unique_ptr<OnednnNetwork> network;
    Runtime chosen = Runtime::xnnpack;
    bool use_pool = false;
};

void keep_cheapest_runtime_to_onednn() { cheapest_kept_to_onednn.store(true); }

// Only a request for the cheapest runtime is redirected; an explicit request for XNNPACK is still
// honoured.
ModelRunner::ModelRunner(const std::string& model_path, int thread_count, PoolUse pool_use, Runtime runtime)
    : impl_(std::make_unique<Impl>(model_path, thread_count, pool_use,
                                   runtime == Runtime::cheapest && cheapest_kept_to_onednn.load() ? Runtime::onednn
                                                                                                  : runtime)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
ModelRunner::~ModelRunner() = default;

Runtime ModelRunner::runtime() const { return impl_->chosen; }

std::size_t ModelRunner::input_count() const { return impl_->model.inputs.size(); }
std::size_t ModelRunner::output_count() const { return impl_->model.outputs.size(); }
const std::vector<std::size_t>& ModelRunner::input_shape(std::size_t index) const { return impl_->input_shapes.at(index); }
const std::vector<std::size_t>& ModelRunner::output_shape(std::size_t index) const { return impl_->output_shapes.at(index); }
// The index counts the model's inputs and is translated to a tensor index; one out of range throws
// std::out_of_range.
float* ModelRunner::input(std::size_t index) { return impl_->buffers.data(impl_->model.inputs.at(index)); }
const float* ModelRunner::output(std::size_t index) const { return impl_->buffers.data(impl_->model.outputs.at(index)); }

bool ModelRunner::runs_on_pool() const { return impl_->use_pool; }

void ModelRunner::run() { impl_->run(impl_->use_pool); }

}  // namespace corvalo::inference
