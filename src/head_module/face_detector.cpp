#include "head_module/face_detector.hpp"

namespace corvalo {

FaceDetector::FaceDetector(std::size_t threads, InstructionSet instruction_set)
    : kernels_(face_search_kernels(instruction_set)), search_(std::make_unique<FaceSearch>()) {
    FaceSearch& s = *search_;
    s.detector = dlib::get_frontal_face_detector();
    if (threads > 1) s.pool = pthreadpool_create(threads);
    const FaceSearch::Scanner& scanner = s.detector.get_scanner();
    // The window in feature cells as dlib's compute_fhog_window_size gives it.
    const dlib::rectangle rect = dlib::centered_rect(dlib::point(0, 0), scanner.get_detection_window_width(),
                                                     scanner.get_detection_window_height());
    const dlib::rectangle cells = dlib::grow_rect(
        scanner.get_feature_extractor().image_to_feats(rect, static_cast<int>(scanner.get_cell_size()), 1, 1),
        static_cast<long>(scanner.get_padding()));
    s.window_width = static_cast<long>(cells.width());
    s.window_height = static_cast<long>(cells.height());
    for (unsigned long i = 0; i < s.detector.num_detectors(); ++i) {
        s.filters.push_back(scanner.build_fhog_filterbank(s.detector.get_w(i)));
        s.thresholds.push_back(s.detector.get_w(i)(scanner.get_num_dimensions()));
    }
}

FaceDetector::~FaceDetector() {
    if (search_->pool != nullptr) pthreadpool_destroy(search_->pool);
}

std::vector<dlib::rectangle> FaceDetector::operator()(const dlib::cv_image<unsigned char>& image) {
    return kernels_.find_faces(*search_, image);
}

}  // namespace corvalo
