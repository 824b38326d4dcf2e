#pragma once
// FaceDetector: dlib's frontal face detector with its pyramid levels and filters spread over a
// thread pool. The boxes are exactly those of dlib's own detector on the same picture.

#include <cstddef>
#include <memory>
#include <vector>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>

namespace corvalo {

class FaceDetector {
public:
    // Runs on `threads` threads (1: on the caller's thread alone).
    explicit FaceDetector(std::size_t threads);
    ~FaceDetector();
    FaceDetector(const FaceDetector&) = delete;
    FaceDetector& operator=(const FaceDetector&) = delete;

    // The faces in the picture, searched without up-sampling, best first after dlib's overlap
    // suppression: what dlib's detector(image) returns.
    std::vector<dlib::rectangle> operator()(const dlib::cv_image<unsigned char>& image);

private:
    struct Search;
    dlib::frontal_face_detector detector_;
    std::unique_ptr<Search> search_;
};

}  // namespace corvalo
