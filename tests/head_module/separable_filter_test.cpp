// The separable filter against dlib's float_spatially_filter_image_separable: bit for bit the same
// image and area for every lane count, picture width (so every count of dlib's one-column-at-a-time
// last columns), filter length and adding or not; and the face search's filter banks against dlib's
// apply_filters_to_fhog on the features of real pictures' pyramid levels and of random planes of
// every width, in every instruction-set build.
#include "head_module/separable_filter.hpp"

#include <cstring>
#include <random>
#include <utility>

#include <dlib/image_transforms/spatial_filtering.h>
#include <dlib/opencv.h>
#include <gtest/gtest.h>

#include "head_module/face_search.hpp"
#include "head_module/support/face_pictures.hpp"

namespace corvalo {
namespace {

// Draws from the caller's generator, so with a fixed seed the order of the calls decides what each
// case gets. Adding a draw changes the data of the cases after it.
dlib::array2d<float> random_image(long rows, long cols, std::mt19937& random) {
    std::normal_distribution<float> value(0.0f, 1.0f);
    dlib::array2d<float> image(rows, cols);
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < cols; ++c) image[r][c] = value(random);
    }
    return image;
}

dlib::matrix<float, 0, 1> random_filter(long taps, std::mt19937& random) {
    std::normal_distribution<float> value(0.0f, 1.0f);
    dlib::matrix<float, 0, 1> filter(taps);
    for (long i = 0; i < taps; ++i) filter(i) = value(random);
    return filter;
}

// The image with its first row +0 and its last -0, as the features' padding rows are zero.
dlib::array2d<float> with_zero_rows(const dlib::array2d<float>& image) {
    // Filled by assign_image so that the source keeps its noise for the cases without zero rows.
    dlib::array2d<float> zeroed;
    dlib::assign_image(zeroed, image);
    // A picture of one row gets both writes, and the -0 stays.
    for (long c = 0; c < zeroed.nc(); ++c) {
        zeroed[0][c] = 0.0f;
        zeroed[zeroed.nr() - 1][c] = -0.0f;
    }
    return zeroed;
}

// Compares bytes, not values, because +0 and -0 are equal as floats but differ in their sign bit.
// Each row is compared over its nc() floats only, and two empty images count as the same.
bool same_bits(const dlib::array2d<float>& a, const dlib::array2d<float>& b) {
    if (a.nr() != b.nr() || a.nc() != b.nc()) return false;
    for (long r = 0; r < a.nr(); ++r) {
        if (std::memcmp(&a[r][0], &b[r][0], sizeof(float) * static_cast<std::size_t>(a.nc())) != 0) return false;
    }
    return true;
}

template <typename Filter>
void expect_dlibs_results(Filter& filter) {
    // Seeded inside the function, so each lane count is tested on the same pictures and filters.
    std::mt19937 random(7);
    for (const long rows : {1L, 9L, 23L}) {
        // Widths 1 to 40 run past two blocks of 16 lanes, so each possible number of left-over
        // columns occurs for 4, 8 and 16 lanes.
        for (long cols = 1; cols <= 40; ++cols) {
            for (const long row_taps : {1L, 2L, 3L, 4L, 10L}) {
                for (const long col_taps : {1L, 5L, 10L}) {
                    SCOPED_TRACE(::testing::Message() << rows << " x " << cols << ", taps " << row_taps << " x " << col_taps);
                    // A filter longer than the picture is left out: with 1 row only the column
                    // filter of 1 tap remains, and with 9 rows the one of 10 taps is dropped.
                    if (row_taps > cols || col_taps > rows) continue;
                    const dlib::array2d<float> noise = random_image(rows, cols, random);
                    const auto row_filter = random_filter(row_taps, random);
                    const auto col_filter = random_filter(col_taps, random);
                    // Both outputs start from this same noise. With add_to it is what the result
                    // is added to; without it, any pixel that one side leaves unwritten and the
                    // other clears would show up in the comparison.
                    const dlib::array2d<float> before = random_image(rows, cols, random);
                    const dlib::array2d<float> zeroed = with_zero_rows(noise);
                    for (const auto& [zero_rows, add_to] : {std::pair{false, false}, std::pair{false, true},
                                                            std::pair{true, false}, std::pair{true, true}}) {
                        const dlib::array2d<float>& in = zero_rows ? zeroed : noise;
                        dlib::array2d<float> expected(rows, cols), found(rows, cols), scratch;
                        dlib::assign_image(expected, before);
                        dlib::assign_image(found, before);
                        const dlib::rectangle expected_area = dlib::float_spatially_filter_image_separable(
                            in, expected, row_filter, col_filter, scratch, add_to);
                        // The returned area is compared as well as the image, since a right image
                        // with a wrong rectangle would still mislead a caller.
                        EXPECT_EQ(filter(in, found, row_filter, col_filter, add_to), expected_area) << add_to;
                        EXPECT_TRUE(same_bits(found, expected)) << "add_to " << add_to << ", zero rows " << zero_rows;
                    }
                }
            }
        }
    }
}

TEST(SeparableFilter, GivesDlibsBitsForEveryWidthAndFilterLength) {
    // Each filter object lives through all the sizes, so buffers it keeps from a larger picture
    // must not leak into the result for a smaller one.
    SeparableFilter<4> four;
    SeparableFilter<8> eight;
    SeparableFilter<16> sixteen;
    expect_dlibs_results(four);
    expect_dlibs_results(eight);
    expect_dlibs_results(sixteen);
}

TEST(SeparableFilter, AnEmptyPictureGivesAnEmptyImage) {
    SeparableFilter<8> filter;
    const dlib::array2d<float> empty;
    dlib::array2d<float> out(3, 3);
    // The output starts as 3 x 3, so its size of 0 afterwards shows that it is resized even when
    // adding is asked for.
    EXPECT_EQ(filter(empty, out, dlib::ones_matrix<float>(3, 1), dlib::ones_matrix<float>(3, 1), true), dlib::rectangle());
    EXPECT_EQ(out.size(), 0u);
}

class FaceFilterBanks : public ::testing::TestWithParam<InstructionSet> {
protected:
    // Every bank of dlib's frontal face detector applied to `features`, by dlib and by the search
    // into a saliency image kept from the cases before.
    void expect_dlibs_saliency(const FaceSearch::Features& features) {
        const FaceSearchKernels& kernels = face_search_kernels(GetParam());
        for (std::size_t k = 0; k < banks_.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "bank " << k << ", " << features[0].nr() << " x " << features[0].nc());
            // New for each bank, so dlib's side can't carry anything over, in contrast to the
            // reused saliency_.
            dlib::array2d<float> expected;
            const dlib::rectangle expected_area = kernels.apply_dlib_filters(search_, banks_[k], features, expected);
            EXPECT_EQ(kernels.apply_filters(search_, banks_[k], features, saliency_), expected_area);
            EXPECT_TRUE(same_bits(saliency_, expected));
        }
    }

    // One bank for each detector inside dlib's frontal face detector, built from that detector's
    // own weights. The detector itself is gone once the lambda returns; only the banks stay.
    std::vector<FaceSearch::Scanner::fhog_filterbank> banks_ = [] {
        const dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
        std::vector<FaceSearch::Scanner::fhog_filterbank> banks;
        for (unsigned long i = 0; i < detector.num_detectors(); ++i) {
            banks.push_back(detector.get_scanner().build_fhog_filterbank(detector.get_w(i)));
        }
        return banks;
    }();
    FaceSearch search_;
    // Reused across banks and feature sizes on purpose: values or dimensions left by one call
    // would make the next comparison fail.
    dlib::array2d<float> saliency_;
};

TEST_P(FaceFilterBanks, GiveDlibsSaliencyOnRealPicturesPyramidLevels) {
    const auto pictures = testing::grey_face_pictures();
    if (pictures.empty()) GTEST_SKIP() << "no test data";
    const FaceSearchKernels& kernels = face_search_kernels(GetParam());
    for (const auto& [name, picture] : pictures) {
        SCOPED_TRACE(name);
        dlib::array2d<unsigned char> level;
        // A copy and not a view, because level is replaced by smaller pictures while the source
        // must stay whole.
        dlib::assign_image(level, dlib::cv_image<unsigned char>(picture));
        // Stops as soon as either side is below 64, so a picture that starts smaller adds no
        // comparison.
        while (level.nr() >= 64 && level.nc() >= 64) {
            FaceSearch::Features features;
            // toMat and cv_image only wrap the memory of level, so level must stay unchanged until
            // the features are extracted.
            kernels.extract_features(dlib::cv_image<unsigned char>(dlib::toMat(level)), features, 8, 10, 10);
            expect_dlibs_saliency(features);
            dlib::array2d<unsigned char> down;
            kernels.shrink(dlib::cv_image<unsigned char>(dlib::toMat(level)), down);
            // The smaller picture is built apart from its source and then swapped in, which moves
            // it without copying pixels.
            dlib::swap(level, down);
        }
    }
}

// Noise in the lower half of each plane below zeros, as fhog gives in flat parts and the padding.
TEST_P(FaceFilterBanks, GiveDlibsSaliencyOnRandomPlanesOfEveryWidth) {
    std::mt19937 random(5);
    for (const long rows : {10L, 11L, 17L, 26L}) {
        for (long cols = 10; cols <= 45; ++cols) {
            FaceSearch::Features features;
            // dlib's array needs its maximum size set before its size, which may not exceed it.
            // The 31 planes are the number that dlib's fhog features have.
            features.set_max_size(31);
            features.set_size(31);
            for (auto& plane : features) {
                plane = random_image(rows, cols, random);
                // Clears the upper half, rounded down: with 11 rows, rows 0 to 4 are zero and rows
                // 5 to 10 keep their noise. Filters near the middle therefore meet both zeros and
                // noise.
                for (long r = 0; r < rows / 2; ++r) std::fill_n(&plane[r][0], cols, 0.0f);
            }
            expect_dlibs_saliency(features);
        }
    }
}

// Runs the bank tests once for each instruction set this processor supports, so the cases differ
// between machines.
INSTANTIATE_TEST_SUITE_P(Supported, FaceFilterBanks, ::testing::ValuesIn(supported_instruction_sets()),
                         [](const auto& info) { return to_string(info.param); });

}  // namespace
}  // namespace corvalo
