// The separable filter against dlib's float_spatially_filter_image_separable: bit for bit the same
// image and area for every lane count, picture width (so every count of dlib's one-column-at-a-time
// last columns), filter length and adding or not.
#include "head_module/separable_filter.hpp"

#include <cstring>
#include <random>

#include <dlib/image_transforms/spatial_filtering.h>
#include <gtest/gtest.h>

namespace corvalo {
namespace {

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

bool same_bits(const dlib::array2d<float>& a, const dlib::array2d<float>& b) {
    if (a.nr() != b.nr() || a.nc() != b.nc()) return false;
    for (long r = 0; r < a.nr(); ++r) {
        if (std::memcmp(&a[r][0], &b[r][0], sizeof(float) * static_cast<std::size_t>(a.nc())) != 0) return false;
    }
    return true;
}

template <typename Filter>
void expect_dlibs_results(Filter& filter) {
    std::mt19937 random(7);
    for (const long rows : {1L, 9L, 23L}) {
        for (long cols = 1; cols <= 40; ++cols) {
            for (const long row_taps : {1L, 2L, 3L, 4L, 10L}) {
                for (const long col_taps : {1L, 5L, 10L}) {
                    SCOPED_TRACE(testing::Message() << rows << " x " << cols << ", taps " << row_taps << " x " << col_taps);
                    if (row_taps > cols || col_taps > rows) continue;
                    const dlib::array2d<float> in = random_image(rows, cols, random);
                    const auto row_filter = random_filter(row_taps, random);
                    const auto col_filter = random_filter(col_taps, random);
                    const dlib::array2d<float> before = random_image(rows, cols, random);
                    for (const bool add_to : {false, true}) {
                        dlib::array2d<float> expected(rows, cols), found(rows, cols), scratch;
                        dlib::assign_image(expected, before);
                        dlib::assign_image(found, before);
                        const dlib::rectangle expected_area = dlib::float_spatially_filter_image_separable(
                            in, expected, row_filter, col_filter, scratch, add_to);
                        EXPECT_EQ(filter(in, found, row_filter, col_filter, add_to), expected_area) << add_to;
                        EXPECT_TRUE(same_bits(found, expected)) << "add_to " << add_to;
                    }
                }
            }
        }
    }
}

TEST(SeparableFilter, GivesDlibsBitsForEveryWidthAndFilterLength) {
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
    EXPECT_EQ(filter(empty, out, dlib::ones_matrix<float>(3, 1), dlib::ones_matrix<float>(3, 1), true), dlib::rectangle());
    EXPECT_EQ(out.size(), 0u);
}

}  // namespace
}  // namespace corvalo
