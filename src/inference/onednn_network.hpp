#pragma once
// A model's operators run as oneDNN primitives on the calling thread.

#include <dnnl.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "inference/constant_folding.hpp"
#include "inference/tensor_buffers.hpp"
#include "inference/tflite_model.hpp"

namespace corvalo::inference {

// How the tensors passed between a network's operators are laid out: NHWC, as the file gives
// them, or in the channel blocks that oneDNN chooses for each convolution (nChw8c with AVX2,
// nChw16c with AVX-512), reordered to NHWC only for the model's outputs and the operators that
// need it; blocked, a 1x1 convolution takes in the 3x3 depthwise one it alone feeds, where oneDNN
// has a kernel for the pair.
enum class OnednnLayout { nhwc, blocked };

class OnednnNetwork {
public:
    // Creates one primitive per operator (the bilinear resizes that oneDNN lacks run on the host),
    // or one per convolution with the activation, residual
    // addition, PReLU or logistic that only it feeds; a PAD of the height and width only that
    // feeds one convolution becomes the convolution's padding. The model's inputs and outputs are
    // the buffers' tensors, NHWC. Fails with RuntimeError naming the model file,
    // the operator and its index for an operator or option that is not supported. The model,
    // constants and buffers must outlive this object.
    OnednnNetwork(const TfliteModel& model, const FoldedConstants& constants,
                  const std::vector<std::size_t>& operators, TensorBuffers& buffers, OnednnLayout layout);

    // Runs every primitive on the calling thread, with no OpenMP threads beside it.
    void run();

private:
    class Builder;
    dnnl::engine engine_;
    dnnl::stream stream_;
    // A primitive's execution, or an operator run on the host.
    std::vector<std::function<void()>> steps_;
    // Memory allocated here: intermediate tensors and reordered weights.
    std::vector<dnnl::memory> owned_;
    std::string model_path_;
};

// Makes oneDNN's OpenMP parallel regions on the calling thread a team of one.
void run_onednn_on_calling_thread_only();

}  // namespace corvalo::inference
