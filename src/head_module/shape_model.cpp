/*
 * Turns a serialised dlib shape predictor into the flat, cache-aligned arrays that the fit walks.
 * load_shape_model reads the fields, the first-level lay_out derives the sizes shared by all
 * trees, and the per-cascade lay_out copies splits and leaves using those sizes. Since the fit
 * indexes without bounds checks, the indices and dimensions it relies on are checked here. A
 * failed check throws dlib's serialization_error, which load_shape_model rethrows as a
 * RuntimeError naming the file.
 */
#include "head_module/shape_model.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/serialize.h>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// The shape predictor's fields in the order dlib's serialize writes them.
struct SerialisedPredictor {
    int version = 0;
    dlib::matrix<float, 0, 1> initial_shape;
    std::vector<std::vector<dlib::impl::regression_tree>> forests;
    std::vector<std::vector<unsigned long>> anchor_idx;
    std::vector<std::vector<dlib::vector<float, 2>>> deltas;
};

void check(bool holds, const std::string& fault) {
    if (!holds) throw dlib::serialization_error(fault);
}

// Needs a non-zero multiple: 136 floats in lines of 16 give (136 + 15) / 16 = 9 lines, so 144.
std::size_t round_up(std::size_t count, std::size_t multiple) { return (count + multiple - 1) / multiple * multiple; }

// The model's initial_shape, split_count, leaf_count and leaf_stride must already be set, because
// they size and validate everything here.
ShapeModel::Cascade lay_out(const ShapeModel& model, const std::vector<dlib::impl::regression_tree>& trees,
                            std::vector<unsigned long> anchors, std::vector<dlib::vector<float, 2>> deltas) {
    check(anchors.size() == deltas.size(), "a cascade has " + std::to_string(anchors.size()) + " anchors for " +
                                               std::to_string(deltas.size()) + " feature pixels");
    for (const unsigned long anchor : anchors) check(anchor < model.parts(), "a feature pixel's anchor is not a point");
    const auto shape_size = static_cast<std::size_t>(model.initial_shape.size());
    ShapeModel::Cascade cascade;
    cascade.trees = trees.size();
    cascade.splits.reserve(trees.size() * model.split_count);
    const std::size_t leaf_floats = trees.size() * model.leaf_count * model.leaf_stride;
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding. A
    // cascade without trees still asks for one float, so a null result can only mean that memory
    // ran out.
    cascade.leaves.reset(static_cast<float*>(
        std::aligned_alloc(ShapeModel::cache_line, round_up(std::max<std::size_t>(leaf_floats, 1) * sizeof(float),
                                                             ShapeModel::cache_line))));
    if (!cascade.leaves) throw std::bad_alloc();
    // Leaves fill only shape_size floats of each stride; this gives the padding after them a
    // defined value.
    std::fill_n(cascade.leaves.get(), leaf_floats, 0.0f);
    float* leaf = cascade.leaves.get();
    for (const dlib::impl::regression_tree& tree : trees) {
        // The fit finds tree t by multiplying t by these counts, so one tree of another size would
        // shift all that follow it.
        check(tree.splits.size() == model.split_count && tree.leaf_values.size() == model.leaf_count,
              "its trees are not all full trees of one depth");
        for (const dlib::impl::split_feature& split : tree.splits) {
            // One pixel value is sampled per delta, so the number of deltas bounds both indices.
            check(split.idx1 < deltas.size() && split.idx2 < deltas.size(), "a tree reads a pixel it does not sample");
            cascade.splits.push_back(
                {static_cast<std::uint32_t>(split.idx1), static_cast<std::uint32_t>(split.idx2), split.thresh});
        }
        for (const dlib::matrix<float, 0, 1>& values : tree.leaf_values) {
            check(static_cast<std::size_t>(values.size()) == shape_size, "a leaf does not fit the shape");
            std::memcpy(leaf, &values(0), shape_size * sizeof(float));
            leaf += model.leaf_stride;
        }
    }
    // Moved only now, since the split checks above still need deltas.size().
    cascade.anchors = std::move(anchors);
    cascade.deltas = std::move(deltas);
    return cascade;
}

ShapeModel lay_out(SerialisedPredictor&& read) {
    check(read.version == 1, "unexpected version " + std::to_string(read.version));
    // Coordinates come in x, y pairs, so an odd count is refused. A non-empty shape also makes
    // &values(0) valid when the leaves are copied.
    check(read.initial_shape.size() > 0 && read.initial_shape.size() % 2 == 0, "the shape has no points");
    check(read.forests.size() == read.anchor_idx.size() && read.forests.size() == read.deltas.size(),
          "the cascades do not match their feature pixels");
    ShapeModel model;
    model.initial_shape = read.initial_shape;
    const auto shape_size = static_cast<std::size_t>(model.initial_shape.size());
    model.leaf_stride = round_up(shape_size, ShapeModel::cache_line / sizeof(float));
    // The first tree sets the size for all. If the first cascade is empty, split_count stays 0 and
    // only trees of a single leaf pass later.
    if (!read.forests.empty() && !read.forests.front().empty()) {
        model.split_count = read.forests.front().front().splits.size();
    }
    model.leaf_count = model.split_count + 1;
    // A full tree has a power of two leaves: 15 splits give 16 & 15 = 0, while 14 give 15 & 14 =
    // 14 and fail.
    check((model.leaf_count & model.split_count) == 0, "its trees are not full trees");
    for (std::size_t c = 0; c < read.forests.size(); ++c) {
        model.cascades.push_back(
            lay_out(model, read.forests[c], std::move(read.anchor_idx[c]), std::move(read.deltas[c])));
        // Frees each source forest once copied, so the two forms of the whole model are never held
        // together.
        read.forests[c] = {};
    }
    return model;
}

}  // namespace

ShapeModel load_shape_model(const std::filesystem::path& path) {
    const std::string name = path.string();
    if (!std::filesystem::is_regular_file(path)) throw RuntimeError("The face shape model " + name + " is missing");
    try {
        SerialisedPredictor read;
        dlib::deserialize(name) >> read.version >> read.initial_shape >> read.forests >> read.anchor_idx >> read.deltas;
        return lay_out(std::move(read));
    } catch (const std::exception& error) {
        throw RuntimeError("The face shape model " + name + " is damaged: " + error.what());
    }
}

}  // namespace corvalo
