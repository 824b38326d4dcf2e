#pragma once
// FaceDetector: dlib's frontal face detector with its pyramid levels and filters spread over a
// thread pool, run by the face search kernels of one instruction set. The boxes are exactly those of
// dlib's own detector on the same picture.

#include <cstddef>
#include <memory>
#include <vector>

#include <dlib/opencv/cv_image.h>

#include "head_module/face_search.hpp"

namespace corvalo {

class FaceDetector {
public:
    // Runs on `threads` threads (1: on the caller's thread alone) with the kernels of
    // `instruction_set`, which must be supported.
    FaceDetector(std::size_t threads, InstructionSet instruction_set);
    ~FaceDetector();
    FaceDetector(const FaceDetector&) = delete;
    FaceDetector& operator=(const FaceDetector&) = delete;

    // The faces in the picture, searched without up-sampling, best first after dlib's overlap
    // suppression: what dlib's detector(image) returns.
    std::vector<dlib::rectangle> operator()(const dlib::cv_image<unsigned char>& image);

    // Times the search of a `width` x `height` picture on the pool and on the calling thread alone,
    // and from then on searches on the pool only when its processor time pays (as
    // inference/pool_payoff.hpp weighs it); without a pool it keeps to the calling thread untimed.
    void keep_pool_where_it_pays(int width, int height);
    // Whether the search runs on more than the calling thread.
    bool searches_on_pool() const;

    const FaceSearchKernels& kernels() const { return kernels_; }

private:
    const FaceSearchKernels& kernels_;
    std::unique_ptr<FaceSearch> search_;
};

}  // namespace corvalo
