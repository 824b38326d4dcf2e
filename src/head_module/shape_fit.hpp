#pragma once
// dlib's shape_predictor::operator() on a ShapeModel: the same points from the same floats. Each
// cascade samples its feature pixels with dlib's own code and finds the leaf of every tree first;
// then it adds the leaves to the shape in the trees' order, elementwise, reading the leaves a few
// trees ahead into the cache.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <dlib/image_processing/full_object_detection.h>
#include <dlib/image_processing/shape_predictor.h>

#include "head_module/shape_model.hpp"

namespace corvalo {

class ShapeFit {
public:
    template <typename Image>
    dlib::full_object_detection operator()(const ShapeModel& model, const Image& image, const dlib::rectangle& face) {
        dlib::matrix<float, 0, 1> shape = model.initial_shape;
        for (const ShapeModel::Cascade& cascade : model.cascades) {
            dlib::impl::extract_feature_pixel_values(image, face, shape, model.initial_shape, cascade.anchors,
                                                     cascade.deltas, pixels_);
            find_leaves(model, cascade);
            add_leaves(model.leaf_stride, static_cast<std::size_t>(shape.size()), &shape(0));
        }
        const dlib::point_transform_affine to_image = dlib::impl::unnormalizing_tform(face);
        std::vector<dlib::point> parts(model.parts());
        for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = to_image(dlib::impl::location(shape, i));
        return dlib::full_object_detection(face, parts);
    }

private:
    // How many trees ahead a leaf is read into the cache.
    static constexpr std::size_t prefetch_trees = 16;

    // The leaf each tree of the cascade ends in, as dlib's regression_tree::operator() walks it.
    void find_leaves(const ShapeModel& model, const ShapeModel::Cascade& cascade) {
        leaves_.resize(cascade.trees);
        const float* pixels = pixels_.data();
        const ShapeModel::Split* splits = cascade.splits.data();
        const std::size_t split_count = model.split_count;
        for (std::size_t t = 0; t < cascade.trees; ++t, splits += split_count) {
            std::size_t node = 0;
            while (node < split_count) {
                const ShapeModel::Split& split = splits[node];
                const bool left = pixels[split.first] - pixels[split.second] > split.threshold;
                node = 2 * node + 2 - static_cast<std::size_t>(left);
            }
            leaves_[t] = cascade.leaves.get() + (t * model.leaf_count + node - split_count) * model.leaf_stride;
        }
    }

    void add_leaves(std::size_t stride, std::size_t size, float* __restrict shape) const {
        const std::size_t count = leaves_.size();
        for (std::size_t t = 0; t < std::min(prefetch_trees, count); ++t) prefetch(leaves_[t], stride);
        for (std::size_t t = 0; t < count; ++t) {
            if (t + prefetch_trees < count) prefetch(leaves_[t + prefetch_trees], stride);
            const float* __restrict leaf = leaves_[t];
            for (std::size_t i = 0; i < size; ++i) shape[i] += leaf[i];
        }
    }

    static void prefetch(const float* leaf, std::size_t stride) {
        constexpr std::size_t line = ShapeModel::cache_line / sizeof(float);
        for (std::size_t i = 0; i < stride; i += line) __builtin_prefetch(leaf + i);
    }

    std::vector<float> pixels_;
    std::vector<const float*> leaves_;
};

}  // namespace corvalo
