#pragma once
// The per-picture work of the face search and the shape fit. It is built once for each instruction
// set (face_search_kernels.cpp) and chosen at run time; every build gives exactly the same boxes and
// points.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <pthreadpool.h>

#include "head_module/shape_model.hpp"

namespace corvalo {

enum class InstructionSet { baseline, avx2, avx512 };

std::string to_string(InstructionSet instruction_set);

// The instruction sets this processor and system run, up to the limit below, baseline first,
// fastest last.
std::vector<InstructionSet> supported_instruction_sets();
InstructionSet fastest_instruction_set();

// From now on no face search of this process runs a build for more than `most`.
void limit_face_search_instruction_set(InstructionSet most);

// What one face search keeps between pictures: dlib's detector, its filters and thresholds, and the
// work space of each pyramid level.
struct FaceSearch {
    using Scanner = dlib::frontal_face_detector::image_scanner_type;
    using Features = dlib::array<dlib::array2d<float>>;
    using Scored = std::pair<double, dlib::rectangle>;

    dlib::frontal_face_detector detector;
    pthreadpool_t pool = nullptr;  // none: on the caller's thread
    long window_width = 0;         // the detector's window in feature cells, padding included
    long window_height = 0;
    std::vector<Scanner::fhog_filterbank> filters;
    std::vector<double> thresholds;

    std::vector<dlib::array2d<unsigned char>> levels;  // levels 1 onwards; level 0 is the picture
    std::vector<Features> features;
    std::vector<dlib::array2d<float>> saliency;  // by filter and level
    std::vector<std::vector<Scored>> found;
    std::shared_ptr<void> kernel_space;  // what the kernels keep for themselves, made on first use
};

struct FaceSearchKernels {
    // The faces in the picture, searched without up-sampling, best first after dlib's overlap
    // suppression: what dlib's detector(image) returns.
    std::vector<dlib::rectangle> (*find_faces)(FaceSearch& search, const dlib::cv_image<unsigned char>& image);
    // What dlib's predictor(image, face) returns for the predictor the model was read from.
    dlib::full_object_detection (*fit_shape)(const ShapeModel& model, const dlib::cv_image<unsigned char>& image,
                                             const dlib::rectangle& face);
    // The fhog features the search uses, and dlib's extract_fhog_features built the same way: the
    // reference the first is held to.
    using ExtractFeatures = void (*)(const dlib::cv_image<unsigned char>& image, FaceSearch::Features& features,
                                     int cell_size, int rows_padding, int cols_padding);
    ExtractFeatures extract_features;
    ExtractFeatures extract_dlib_features;
    // The next pyramid level down, and dlib's pyramid_down<6> built the same way.
    using Shrink = void (*)(const dlib::cv_image<unsigned char>& image, dlib::array2d<unsigned char>& down);
    Shrink shrink;
    Shrink dlib_shrink;
    // What dlib's scanner leaves in `saliency` and returns applying `bank` to one level's features
    // (its apply_filters_to_fhog), with the work space kept in `search`, and dlib's own function built
    // the same way.
    using ApplyFilters = dlib::rectangle (*)(FaceSearch& search, const FaceSearch::Scanner::fhog_filterbank& bank,
                                             const FaceSearch::Features& features, dlib::array2d<float>& saliency);
    ApplyFilters apply_filters;
    ApplyFilters apply_dlib_filters;
};

// The kernels built for `instruction_set`; fails with RuntimeError when this processor does not run it.
const FaceSearchKernels& face_search_kernels(InstructionSet instruction_set);

}  // namespace corvalo
