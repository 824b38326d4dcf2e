#include "head_module/face_detector.hpp"

#include <algorithm>
#include <atomic>

#include <pthreadpool.h>

namespace corvalo {
namespace {

using Scanner = dlib::frontal_face_detector::image_scanner_type;
using Pyramid = Scanner::pyramid_type;
using Features = dlib::array<dlib::array2d<float>>;
using Scored = std::pair<double, dlib::rectangle>;

// The detector's window in feature cells, padding included (dlib's compute_fhog_window_size).
struct Window {
    long width;
    long height;
};

Window fhog_window(const Scanner& scanner) {
    const dlib::rectangle rect = dlib::centered_rect(dlib::point(0, 0), scanner.get_detection_window_width(),
                                                     scanner.get_detection_window_height());
    const dlib::rectangle cells = dlib::grow_rect(
        scanner.get_feature_extractor().image_to_feats(rect, static_cast<int>(scanner.get_cell_size()), 1, 1),
        static_cast<long>(scanner.get_padding()));
    return {static_cast<long>(cells.width()), static_cast<long>(cells.height())};
}

std::size_t level_count(const Scanner& scanner, const dlib::rectangle& picture) {
    const Pyramid pyramid;
    dlib::rectangle rect = picture;
    std::size_t levels = 0;
    do {
        rect = pyramid.rect_down(rect);
        ++levels;
    } while (rect.width() >= scanner.get_min_pyramid_layer_width() &&
             rect.height() >= scanner.get_min_pyramid_layer_height() &&
             levels < scanner.get_max_pyramid_levels());
    return levels;
}

// Runs task(0) .. task(count - 1) on the pool and returns when all have ended. pthreadpool's own
// barrier orders the tasks with the caller; the two atomics show that order to tools that do not
// see inside pthreadpool.
template <typename Task>
void run_parallel(pthreadpool_t pool, std::size_t count, Task& task) {
    struct Handover {
        Task* task;
        std::atomic<bool> started{false};
        std::atomic<std::size_t> ended{0};
    } handover{&task};
    handover.started.store(true, std::memory_order_release);
    pthreadpool_parallelize_1d(
        pool,
        [](void* context, std::size_t i) {
            auto& h = *static_cast<Handover*>(context);
            static_cast<void>(h.started.load(std::memory_order_acquire));
            (*h.task)(i);
            h.ended.fetch_add(1, std::memory_order_release);
        },
        &handover, count, 0);
    static_cast<void>(handover.ended.load(std::memory_order_acquire));
}

}  // namespace

// What one search keeps between pictures: the filters, their thresholds and the per-level work space.
struct FaceDetector::Search {
    pthreadpool_t pool = nullptr;
    Window window{};
    std::vector<Scanner::fhog_filterbank> filters;
    std::vector<double> thresholds;
    std::vector<dlib::array2d<unsigned char>> levels;  // levels 1 onwards; level 0 is the picture
    std::vector<Features> features;
    std::vector<std::vector<Scored>> found;  // by filter and level

    ~Search() {
        if (pool != nullptr) pthreadpool_destroy(pool);
    }
};

FaceDetector::FaceDetector(std::size_t threads)
    : detector_(dlib::get_frontal_face_detector()), search_(std::make_unique<Search>()) {
    if (threads > 1) search_->pool = pthreadpool_create(threads);
    const Scanner& scanner = detector_.get_scanner();
    search_->window = fhog_window(scanner);
    for (unsigned long i = 0; i < detector_.num_detectors(); ++i) {
        search_->filters.push_back(scanner.build_fhog_filterbank(detector_.get_w(i)));
        search_->thresholds.push_back(detector_.get_w(i)(scanner.get_num_dimensions()));
    }
}

FaceDetector::~FaceDetector() = default;

std::vector<dlib::rectangle> FaceDetector::operator()(const dlib::cv_image<unsigned char>& image) {
    Search& s = *search_;
    const Scanner& scanner = detector_.get_scanner();
    const auto& extractor = scanner.get_feature_extractor();
    const int cell_size = static_cast<int>(scanner.get_cell_size());
    const std::size_t level_total = level_count(scanner, dlib::get_rect(image));

    // The picture pyramid, each level from the one above it.
    const Pyramid pyramid;
    s.levels.resize(level_total - 1);
    for (std::size_t l = 1; l < level_total; ++l) {
        if (l == 1) {
            pyramid(image, s.levels[0]);
        } else {
            pyramid(s.levels[l - 2], s.levels[l - 1]);
        }
    }

    s.features.resize(level_total);
    auto extract = [&](std::size_t l) {
        if (l == 0) {
            extractor(image, s.features[0], cell_size, s.window.height, s.window.width);
        } else {
            extractor(s.levels[l - 1], s.features[l], cell_size, s.window.height, s.window.width);
        }
    };
    run_parallel(s.pool, level_total, extract);

    const long box_height = s.window.height - 2 * static_cast<long>(scanner.get_padding());
    const long box_width = s.window.width - 2 * static_cast<long>(scanner.get_padding());
    const std::size_t filter_total = s.filters.size();
    s.found.assign(filter_total * level_total, {});
    auto scan = [&](std::size_t task) {
        const std::size_t k = task / level_total;
        const std::size_t l = task % level_total;
        dlib::array2d<float> saliency;
        const dlib::rectangle area = dlib::impl::apply_filters_to_fhog(s.filters[k], s.features[l], saliency);
        std::vector<Scored>& found = s.found[task];
        for (long r = area.top(); r <= area.bottom(); ++r) {
            for (long c = area.left(); c <= area.right(); ++c) {
                if (saliency[r][c] < s.thresholds[k]) continue;
                const dlib::rectangle cells = dlib::centered_rect(dlib::point(c, r), box_width, box_height);
                const dlib::rectangle rect = extractor.feats_to_image(cells, cell_size, s.window.height, s.window.width);
                found.emplace_back(saliency[r][c], pyramid.rect_up(rect, static_cast<unsigned int>(l)));
            }
        }
    };
    run_parallel(s.pool, filter_total * level_total, scan);

    // From here on dlib's own order: each filter's detections sorted by score, all filters' sorted
    // again, then overlap suppression.
    std::vector<dlib::rect_detection> candidates;
    for (std::size_t k = 0; k < filter_total; ++k) {
        std::vector<Scored> scored;
        for (std::size_t l = 0; l < level_total; ++l) {
            const auto& found = s.found[k * level_total + l];
            scored.insert(scored.end(), found.begin(), found.end());
        }
        std::sort(scored.rbegin(), scored.rend(), dlib::impl::compare_pair_rect);
        for (const auto& [score, rect] : scored) {
            dlib::rect_detection candidate;
            candidate.detection_confidence = score - s.thresholds[k];
            candidate.weight_index = k;
            candidate.rect = rect;
            candidates.push_back(candidate);
        }
    }
    if (filter_total > 1) std::sort(candidates.rbegin(), candidates.rend());
    const dlib::test_box_overlap& overlaps = detector_.get_overlap_tester();
    std::vector<dlib::rectangle> faces;
    for (const auto& candidate : candidates) {
        const bool suppressed =
            std::any_of(faces.begin(), faces.end(), [&](const dlib::rectangle& face) { return overlaps(face, candidate.rect); });
        if (!suppressed) faces.push_back(candidate.rect);
    }
    return faces;
}

}  // namespace corvalo
