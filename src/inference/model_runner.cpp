#include "inference/model_runner.hpp"

#include <pthreadpool.h>
#include <xnnpack.h>

#include "core/errors.hpp"
#include "inference/concatenation.hpp"
#include "inference/constant_folding.hpp"
#include "inference/execution_plan.hpp"
#include "inference/tensor_buffers.hpp"
#include "inference/tflite_model.hpp"
#include "inference/xnnpack_subgraph.hpp"

namespace corvalo::inference {
namespace {

void initialize_xnnpack() {
    static const xnn_status status = xnn_initialize(nullptr);
    if (status != xnn_status_success) {
        throw RuntimeError("XNNPACK cannot start on this processor (status " + std::to_string(static_cast<int>(status)) + ")");
    }
}

struct ThreadPoolDeleter {
    void operator()(pthreadpool_t pool) const { pthreadpool_destroy(pool); }
};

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

}  // namespace

struct ModelRunner::Impl {
    // One stage: a subgraph, then the operators run outside it.
    struct Stage {
        std::unique_ptr<XnnpackSubgraph> subgraph;
        std::vector<Concatenation> outside;
    };

    Impl(const std::string& model_path, int thread_count)
        : model(read_tflite_model(model_path)),
          constants(model),
          plan(plan_execution(model, constants)),
          buffers(model, plan.needs_buffer),
          input_shapes(shapes_of(model, model.inputs)),
          output_shapes(shapes_of(model, model.outputs)) {
        if (thread_count < 1) throw ValueError("A model runner needs at least one thread, not " + std::to_string(thread_count));
        initialize_xnnpack();
        pool.reset(pthreadpool_create(static_cast<std::size_t>(thread_count)));
        if (!pool) throw RuntimeError("Cannot start " + std::to_string(thread_count) + " inference threads");
        for (const auto& planned : plan.stages) {
            Stage stage;
            if (!planned.subgraph_operators.empty()) {
                stage.subgraph = std::make_unique<XnnpackSubgraph>(model, constants, planned.subgraph_operators, buffers, pool.get());
            }
            for (std::size_t index : planned.outside_operators) stage.outside.emplace_back(model, constants, index, buffers);
            stages.push_back(std::move(stage));
        }
    }

    TfliteModel model;
    FoldedConstants constants;
    ExecutionPlan plan;
    TensorBuffers buffers;
    std::vector<std::vector<std::size_t>> input_shapes;
    std::vector<std::vector<std::size_t>> output_shapes;
    std::unique_ptr<pthreadpool, ThreadPoolDeleter> pool;
    std::vector<Stage> stages;
};

ModelRunner::ModelRunner(const std::string& model_path, int thread_count)
    : impl_(std::make_unique<Impl>(model_path, thread_count)) {}

ModelRunner::~ModelRunner() = default;

std::size_t ModelRunner::input_count() const { return impl_->model.inputs.size(); }
std::size_t ModelRunner::output_count() const { return impl_->model.outputs.size(); }
const std::vector<std::size_t>& ModelRunner::input_shape(std::size_t index) const { return impl_->input_shapes.at(index); }
const std::vector<std::size_t>& ModelRunner::output_shape(std::size_t index) const { return impl_->output_shapes.at(index); }
float* ModelRunner::input(std::size_t index) { return impl_->buffers.data(impl_->model.inputs.at(index)); }
const float* ModelRunner::output(std::size_t index) const { return impl_->buffers.data(impl_->model.outputs.at(index)); }

void ModelRunner::run() {
    for (auto& stage : impl_->stages) {
        if (stage.subgraph) stage.subgraph->run();
        for (auto& operation : stage.outside) operation.run();
    }
}

}  // namespace corvalo::inference
