#pragma once
// ShapeModel: dlib's shape predictor read from the file dlib's serialize wrote, laid out for the fit
// (shape_fit.hpp): the splits of each cascade's trees side by side, and its leaf vectors in one block,
// each leaf starting on its own cache line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <dlib/geometry/vector.h>
#include <dlib/matrix.h>

namespace corvalo {

struct ShapeModel {
    // A tree node: left when pixel `first` minus pixel `second` exceeds `threshold`.
    struct Split {
        std::uint32_t first;
        std::uint32_t second;
        float threshold;
    };
    struct FreeFloats {
        void operator()(float* floats) const { std::free(floats); }
    };
    struct Cascade {
        // The feature pixels relative to the shape: dlib's anchor_idx and deltas.
        std::vector<unsigned long> anchors;
        std::vector<dlib::vector<float, 2>> deltas;
        std::size_t trees = 0;
        // Tree t's nodes are splits[t * split_count ..], in dlib's order.
        std::vector<Split> splits;
        // Tree t's leaf l starts at leaves[(t * leaf_count + l) * leaf_stride].
        std::unique_ptr<float[], FreeFloats> leaves;
    };

    static constexpr std::size_t cache_line = 64;

    dlib::matrix<float, 0, 1> initial_shape;
    std::size_t split_count = 0;  // in every tree
    std::size_t leaf_count = 0;   // split_count + 1
    std::size_t leaf_stride = 0;  // the shape's size rounded up to whole cache lines
    std::vector<Cascade> cascades;

    std::size_t parts() const { return static_cast<std::size_t>(initial_shape.size()) / 2; }
};

// Reads the shape predictor that dlib's serialize wrote to `path`. Fails with RuntimeError naming
// the file when it is missing, damaged, or its trees are not all full trees of one depth.
ShapeModel load_shape_model(const std::filesystem::path& path);

}  // namespace corvalo
