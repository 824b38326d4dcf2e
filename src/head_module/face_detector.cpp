/*
 * Sets up dlib's frontal face detector for the search kernels and owns the thread pool they run
 * on. The constructor takes the window size, filters and thresholds out of the detector once, and
 * each search then reuses them and the work space in `search_`. Searches on one object therefore
 * must not overlap.
 */
#include "head_module/face_detector.hpp"

#include <opencv2/core.hpp>

#include "inference/pool_payoff.hpp"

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
        // dlib stores the threshold in the weight vector right behind the feature weights, at the
        // index equal to their number.
        s.thresholds.push_back(s.detector.get_w(i)(scanner.get_num_dimensions()));
    }
}

FaceDetector::~FaceDetector() {
    if (search_->pool != nullptr) pthreadpool_destroy(search_->pool);
}

void FaceDetector::keep_pool_where_it_pays(int width, int height) {
    FaceSearch& s = *search_;
    // Also the way out once a pool has been dropped: that choice is final for this object.
    if (s.pool == nullptr) return;
    pthreadpool_t pool = s.pool;
    // Noise costs the search what a camera frame does: every level and filter is scanned whole.
    cv::Mat picture(height, width, CV_8UC1);
    // The fixed seed gives the same picture at each call.
    cv::RNG(1).fill(picture, cv::RNG::UNIFORM, 0, 256);
    // Only a view of the pixels, so `picture` must outlive the timing.
    const dlib::cv_image<unsigned char> image(picture);
    const auto search_with = [&](pthreadpool_t used) {
        s.pool = used;
        kernels_.find_faces(s, image);
    };
    const auto threads = static_cast<int>(pthreadpool_get_threads_count(pool));
    const bool pays = inference::pool_pays_for(threads, [&] { search_with(pool); }, [&] { search_with(nullptr); });
    // The timed searches switch `s.pool` to and fro, so it is set anew here whatever the outcome.
    // When the pool does not pay, the null pointer also keeps the destructor from destroying it
    // twice.
    s.pool = pays ? pool : nullptr;
    if (!pays) pthreadpool_destroy(pool);
}

bool FaceDetector::searches_on_pool() const { return search_->pool != nullptr; }

std::vector<dlib::rectangle> FaceDetector::operator()(const dlib::cv_image<unsigned char>& image) {
    return kernels_.find_faces(*search_, image);
}

}  // namespace corvalo
