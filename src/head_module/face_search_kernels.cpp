// The face search and shape fit of face_search.hpp. This file is compiled once for each instruction
// set, each build named by CORVALO_FACE_SEARCH_KERNELS, and linked so that everything but that
// name stays inside the build: the dlib code each one instantiates runs with its own instructions.
#include <algorithm>
#include <atomic>
#include <thread>
#include <type_traits>

#include "head_module/face_search.hpp"
#include "head_module/fhog_extractor.hpp"
#include "head_module/pyramid_down.hpp"
#include "head_module/separable_filter.hpp"
#include "head_module/shape_fit.hpp"

namespace corvalo {
namespace {

using Pyramid = FaceSearch::Scanner::pyramid_type;
using Scored = FaceSearch::Scored;
using Shrink = PyramidDown<6>;
static_assert(std::is_same_v<Pyramid, dlib::pyramid_down<6>>);

#if defined(__AVX512F__)
constexpr int lanes = 16;
#elif defined(__AVX__)
constexpr int lanes = 8;
#else
constexpr int lanes = 4;
#endif
using Filter = SeparableFilter<lanes>;

// The pyramid's work space, one for each level below the picture; the feature extractors', one for each
// level; and the separable filters', one for each filter and level.
struct KernelSpace {
    std::vector<Shrink> shrinks;
    std::vector<FhogExtractor> extractors;
    std::vector<Filter> filters;
    Filter single;  // apply_filters' own, called alone
};

KernelSpace& kernel_space_of(FaceSearch& s) {
    if (!s.kernel_space) s.kernel_space = std::make_shared<KernelSpace>();
    return *static_cast<KernelSpace*>(s.kernel_space.get());
}

std::size_t level_count(const FaceSearch::Scanner& scanner, const dlib::rectangle& picture) {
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

// Runs task(0) .. task(count - 1) on the pool (or in turn without one) and returns when all have
// ended; with `last` the pool's threads sleep at once after it rather than wait busily for more work.
// pthreadpool's own barrier orders the tasks with the caller; the two atomics show that order to
// tools that do not see inside pthreadpool.
template <typename Task>
void run_parallel(pthreadpool_t pool, std::size_t count, Task& task, bool last = false) {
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
        &handover, count, last ? PTHREADPOOL_FLAG_YIELD_WORKERS : 0);
    static_cast<void>(handover.ended.load(std::memory_order_acquire));
}

// dlib's apply_filters_to_fhog with the saliency image and the filters' work space kept between
// pictures.
dlib::rectangle apply_filters(const FaceSearch::Scanner::fhog_filterbank& bank, const FaceSearch::Features& feats,
                              dlib::array2d<float>& saliency, Filter& filter) {
    const auto& first = bank.filters[0];
    if (bank.num_separable_filters() > bank.filters.size() * std::min(first.nr(), first.nc()) / 3.0) {
        const dlib::rectangle area = dlib::spatially_filter_image(feats[0], saliency, first);
        for (unsigned long i = 1; i < bank.filters.size(); ++i) {
            dlib::spatially_filter_image(feats[i], saliency, bank.filters[i], 1, false, true);
        }
        return area;
    }
    dlib::rectangle area;
    bool filtered = false;
    for (unsigned long i = 0; i < bank.row_filters.size(); ++i) {
        for (unsigned long j = 0; j < bank.row_filters[i].size(); ++j) {
            area = filter(feats[i], saliency, bank.row_filters[i][j], bank.col_filters[i][j], filtered);
            filtered = saliency.size() != 0;
        }
    }
    if (!filtered) {
        saliency.set_size(feats[0].nr(), feats[0].nc());
        dlib::assign_all_pixels(saliency, 0);
    }
    return area;
}

std::vector<dlib::rectangle> find_faces(FaceSearch& s, const dlib::cv_image<unsigned char>& image) {
    const FaceSearch::Scanner& scanner = s.detector.get_scanner();
    const auto& extractor = scanner.get_feature_extractor();
    KernelSpace& space = kernel_space_of(s);
    const int cell_size = static_cast<int>(scanner.get_cell_size());
    const std::size_t level_total = level_count(scanner, dlib::get_rect(image));

    // The picture pyramid, each level from the one above it, and each level's features. Whichever
    // thread takes the first piece of work makes the levels one after the other, while the others
    // take the levels' features in turn, each as soon as its level is made (level 0, the picture, at
    // once).
    const Pyramid pyramid;
    s.levels.resize(level_total - 1);
    space.shrinks.resize(level_total - 1);
    s.features.resize(level_total);
    space.extractors.resize(level_total);
    std::atomic<std::size_t> next_work{0};    // 0: the pyramid; 1 + l: level l's features
    std::atomic<std::size_t> levels_made{1};  // level 0 is the picture
    const auto make_pyramid = [&] {
        for (std::size_t l = 1; l < level_total; ++l) {
            if (l == 1) {
                space.shrinks[0](image, s.levels[0]);
            } else {
                space.shrinks[l - 1](s.levels[l - 2], s.levels[l - 1]);
            }
            levels_made.store(l + 1, std::memory_order_release);
        }
    };
    const auto extract = [&](std::size_t l) {
        while (levels_made.load(std::memory_order_acquire) <= l) std::this_thread::yield();
        FhogExtractor& fhog = space.extractors[l];
        if (l == 0) {
            fhog(image, s.features[0], cell_size, s.window_height, s.window_width);
        } else {
            fhog(s.levels[l - 1], s.features[l], cell_size, s.window_height, s.window_width);
        }
    };
    auto make_levels = [&](std::size_t) {
        for (std::size_t work; (work = next_work.fetch_add(1, std::memory_order_relaxed)) <= level_total;) {
            work == 0 ? make_pyramid() : extract(work - 1);
        }
    };
    run_parallel(s.pool, pthreadpool_get_threads_count(s.pool), make_levels);

    const long box_height = s.window_height - 2 * static_cast<long>(scanner.get_padding());
    const long box_width = s.window_width - 2 * static_cast<long>(scanner.get_padding());
    const std::size_t filter_total = s.filters.size();
    const std::size_t task_total = filter_total * level_total;
    s.saliency.resize(task_total);
    std::vector<Filter>& filters = space.filters;
    filters.resize(task_total);
    s.found.resize(task_total);
    auto scan = [&](std::size_t task) {
        const std::size_t k = task / level_total;
        const std::size_t l = task % level_total;
        const dlib::array2d<float>& saliency = s.saliency[task];
        const dlib::rectangle area = apply_filters(s.filters[k], s.features[l], s.saliency[task], filters[task]);
        std::vector<Scored>& found = s.found[task];
        found.clear();
        for (long r = area.top(); r <= area.bottom(); ++r) {
            for (long c = area.left(); c <= area.right(); ++c) {
                if (saliency[r][c] < s.thresholds[k]) continue;
                const dlib::rectangle cells = dlib::centered_rect(dlib::point(c, r), box_width, box_height);
                const dlib::rectangle rect = extractor.feats_to_image(cells, cell_size, s.window_height, s.window_width);
                found.emplace_back(saliency[r][c], pyramid.rect_up(rect, static_cast<unsigned int>(l)));
            }
        }
    };
    run_parallel(s.pool, task_total, scan, true);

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
    const dlib::test_box_overlap& overlaps = s.detector.get_overlap_tester();
    std::vector<dlib::rectangle> faces;
    for (const auto& candidate : candidates) {
        const bool suppressed = std::any_of(faces.begin(), faces.end(),
                                            [&](const dlib::rectangle& face) { return overlaps(face, candidate.rect); });
        if (!suppressed) faces.push_back(candidate.rect);
    }
    return faces;
}

dlib::full_object_detection fit_shape(const ShapeModel& model, const dlib::cv_image<unsigned char>& image,
                                      const dlib::rectangle& face) {
    return ShapeFit()(model, image, face);
}

void extract_features(const dlib::cv_image<unsigned char>& image, FaceSearch::Features& features, int cell_size,
                      int rows_padding, int cols_padding) {
    thread_local FhogExtractor extractor;  // kept between pictures, as the search keeps its own
    extractor(image, features, cell_size, rows_padding, cols_padding);
}

void extract_dlib_features(const dlib::cv_image<unsigned char>& image, FaceSearch::Features& features, int cell_size,
                           int rows_padding, int cols_padding) {
    dlib::extract_fhog_features(image, features, cell_size, rows_padding, cols_padding);
}

void shrink(const dlib::cv_image<unsigned char>& image, dlib::array2d<unsigned char>& down) { Shrink()(image, down); }

void dlib_shrink(const dlib::cv_image<unsigned char>& image, dlib::array2d<unsigned char>& down) { Pyramid()(image, down); }

dlib::rectangle apply_filters_alone(FaceSearch& s, const FaceSearch::Scanner::fhog_filterbank& bank,
                                    const FaceSearch::Features& features, dlib::array2d<float>& saliency) {
    return apply_filters(bank, features, saliency, kernel_space_of(s).single);
}

dlib::rectangle apply_dlib_filters(FaceSearch&, const FaceSearch::Scanner::fhog_filterbank& bank,
                                   const FaceSearch::Features& features, dlib::array2d<float>& saliency) {
    return dlib::impl::apply_filters_to_fhog(bank, features, saliency);
}

const FaceSearchKernels kernels{find_faces, fit_shape,   extract_features,    extract_dlib_features,
                                shrink,     dlib_shrink, apply_filters_alone, apply_dlib_filters};

}  // namespace
}  // namespace corvalo

extern "C" const corvalo::FaceSearchKernels* CORVALO_FACE_SEARCH_KERNELS() { return &corvalo::kernels; }
