#pragma once
// dlib's fhog features of a grey picture (extract_fhog_features), the same floats with less work:
// the gradients and orientations of a row at once on contiguous memory, each column's bilinear
// weights once per picture, each block's normaliser once instead of for each of its four cells, and
// the work space kept between pictures. Each value goes through dlib's operations in dlib's order,
// so the file must be built without contracting multiplications and additions.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <immintrin.h>

#include <dlib/array.h>
#include <dlib/array2d.h>
#include <dlib/image_transforms/fhog.h>
#include <dlib/simd.h>

namespace corvalo {

class FhogExtractor {
public:
    using Features = dlib::array<dlib::array2d<float>>;

    template <typename Image>
    void operator()(const Image& image, Features& hog, int cell_size, int rows_padding, int cols_padding) {
        if (cell_size == 1) {
            dlib::extract_fhog_features(image, hog, cell_size, rows_padding, cols_padding);
            return;
        }
        const dlib::const_image_view<Image> view(image);
        extract(view, hog, cell_size, rows_padding, cols_padding);
        if (hog.size() == 0) hog.resize(bands);
    }

private:
    static constexpr int bins = 18;
    static constexpr int bands = 27 + 4;
    static constexpr int stripes = 4;
#if defined(__AVX512F__)
    static constexpr int lanes = 16;
#elif defined(__AVX2__)
    static constexpr int lanes = 8;
#else
    static constexpr int lanes = 4;
#endif

    template <typename View>
    void extract(const View& img, Features& hog, int cell_size, int rows_padding, int cols_padding) {
        const int cells_nr = static_cast<int>(static_cast<float>(img.nr()) / static_cast<float>(cell_size) + 0.5);
        const int cells_nc = static_cast<int>(static_cast<float>(img.nc()) / static_cast<float>(cell_size) + 0.5);
        const int hog_nr = std::max(cells_nr - 2, 0);
        const int hog_nc = std::max(cells_nc - 2, 0);
        if (hog_nr == 0 || hog_nc == 0) {
            hog.clear();
            return;
        }
        hist_stride_ = cells_nc + 2;
        hist_.assign(static_cast<std::size_t>(cells_nr + 2) * hist_stride_ * bins, 0.0f);
        dlib::impl_fhog::init_hog(hog, hog_nr, hog_nc, rows_padding, cols_padding);

        const int visible_nr = static_cast<int>(std::min(static_cast<long>(cells_nr) * cell_size, img.nr())) - 1;
        const int visible_nc = static_cast<int>(std::min(static_cast<long>(cells_nc) * cell_size, img.nc())) - 1;
        column_weights(visible_nc, cell_size);
        for (int y = 1; y < visible_nr; ++y) {
            row_votes(&img[y - 1][0], &img[y][0], &img[y + 1][0], y, cell_size, visible_nc);
            vote_row();
        }
        block_norms(cells_nr, cells_nc);
        features(hog, hog_nr, hog_nc, (rows_padding - 1) / 2, (cols_padding - 1) / 2);
    }

    // Which cell column each pixel column votes into first and with which weights. dlib takes the
    // columns eight at a time and the remaining ones one by one, each kind with its own rounding.
    void column_weights(int visible_nc, int cell_size) {
        wide_end_ = 1;
        while (wide_end_ < visible_nc - 7) wide_end_ += 8;
        const auto size = static_cast<std::size_t>(std::max(visible_nc, 1));
        first_cell_.resize(size);
        weight0_.resize(size);
        weight1_.resize(size);
        for (int x = 1; x < visible_nc; ++x) {
            if (x < wide_end_) {
                const float xp = (static_cast<float>(x) + 0.5f) / static_cast<float>(cell_size) + 0.5f;
                const int ixp = static_cast<int>(xp);
                first_cell_[x] = ixp;
                weight0_[x] = xp - static_cast<float>(ixp);
                weight1_[x] = 1.0f - weight0_[x];
            } else {
                const float xp = static_cast<float>((static_cast<double>(x) + 0.5) / static_cast<double>(cell_size) - 0.5);
                const int ixp = static_cast<int>(std::floor(xp));
                first_cell_[x] = ixp + 1;
                weight0_[x] = xp - static_cast<float>(ixp);
                weight1_[x] = static_cast<float>(1.0 - static_cast<double>(weight0_[x]));
            }
        }
        // Stripes of about equal width, each starting where the first cell changes (it only grows
        // from column to column), so no two stripes vote into the same cell in one sweep.
        stripe_start_[0] = 1;
        for (int s = 1; s < stripes; ++s) {
            int x = std::max(stripe_start_[s - 1], 1 + s * (visible_nc - 1) / stripes);
            while (x > 1 && x < visible_nc && first_cell_[x] == first_cell_[x - 1]) ++x;
            stripe_start_[s] = std::min(x, std::max(visible_nc, 1));
        }
        stripe_start_[stripes] = std::max(visible_nc, 1);
    }

    using Ints = int __attribute__((vector_size(lanes * sizeof(int))));
    using Floats = float __attribute__((vector_size(lanes * sizeof(float))));

    template <typename T>
    static T larger(T a, T b) {
        return a > b ? a : b;
    }

    static float magnitude(float value) { return std::fabs(value); }
    static Floats magnitude(Floats values) { return Floats(Ints(values) & 0x7fffffff); }

    // The orientation, one of 18, nearest a gradient: of one pixel or of several at once. dlib runs
    // through the 18 candidates (each direction's dot product, then its negation) and keeps the
    // first that beats zero and all before it: the first candidate equal to the largest, found
    // here without one long chain of comparisons. The directions other than the first come in
    // mirrored pairs (-x, y), whose dot products share their two products exactly.
    template <typename Float, typename Int>
    static Int snapped_orientation(Float gx, Float gy) {
        static constexpr float dx[5] = {1.0000f, 0.9397f, 0.7660f, 0.500f, 0.1736f};
        static constexpr float dy[5] = {0.0000f, 0.3420f, 0.6428f, 0.8660f, 0.9848f};
        Float dot[9];
        dot[0] = gx;  // gx * 1 + gy * 0, as gx is never -0
        for (int o = 1; o < 5; ++o) {
            const Float along_x = gx * dx[o];
            const Float along_y = gy * dy[o];
            dot[o] = along_x + along_y;
            dot[9 - o] = along_y - along_x;
        }
        Float size[9];
        for (int o = 0; o < 9; ++o) size[o] = magnitude(dot[o]);
        const Float best = larger(larger(larger(larger(size[0], size[1]), larger(size[2], size[3])),
                                         larger(larger(size[4], size[5]), larger(size[6], size[7]))),
                                  size[8]);
        // When every dot is zero, the first direction is equal to the largest: orientation 0 as dlib.
        Int direction{};
        Float best_dot{};
        for (int o = 8; o >= 0; --o) {
            const auto first = size[o] == best;
            direction = first ? Int{} + o : direction;
            best_dot = first ? dot[o] : best_dot;
        }
        return best_dot < 0 ? direction + 9 : direction;
    }

    // `lanes` bytes as floats, with the widening instruction each instruction set has (the compiler
    // assembles a generic conversion byte by byte).
    static Floats widened(const unsigned char* bytes) {
#if defined(__AVX512F__)
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        return __builtin_convertvector(Ints(_mm512_maskz_cvtepu8_epi32(0xffff, loaded)), Floats);
#elif defined(__AVX2__)
        const __m128i loaded = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
        return Floats(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(loaded)));
#else
        int four;
        std::memcpy(&four, bytes, sizeof(four));
        const __m128i zero = _mm_setzero_si128();
        const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
        return Floats(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
#endif
    }

    static Floats square_root(Floats v) {
#if defined(__AVX512F__)
        return Floats(_mm512_maskz_sqrt_ps(0xffff, v));
#elif defined(__AVX2__)
        return Floats(_mm256_sqrt_ps(v));
#else
        return Floats(_mm_sqrt_ps(v));
#endif
    }

    // `lanes` values from x on.
    template <typename Vector, typename T>
    static Vector loaded(const std::vector<T>& values, int x) {
        Vector vector;
        std::memcpy(&vector, &values[static_cast<std::size_t>(x)], sizeof(vector));
        return vector;
    }

    template <typename Vector, typename T>
    static void store(std::vector<T>& values, int x, const Vector& vector) {
        std::memcpy(&values[static_cast<std::size_t>(x)], &vector, sizeof(vector));
    }

    // What each pixel of row `y` adds into the four cells around it: the histogram bin in the cell
    // to its upper left and the four amounts, `lanes` pixels at a time where dlib takes the columns
    // eight at a time, with dlib's other rounding in its last columns.
    void row_votes(const unsigned char* up, const unsigned char* row, const unsigned char* down, int y, int cell_size,
                   int visible_nc) {
        const float yp = static_cast<float>((static_cast<double>(static_cast<float>(y)) + 0.5) /
                                                static_cast<double>(static_cast<float>(cell_size)) -
                                            0.5);
        top_row_ = static_cast<int>(std::floor(yp)) + 1;
        const float vy0 = yp - static_cast<float>(top_row_ - 1);
        const auto vy1 = static_cast<float>(1.0 - static_cast<double>(vy0));
        const auto size = static_cast<std::size_t>(std::max(visible_nc, 1));
        bin_.resize(size);
        top_left_.resize(size);
        bottom_left_.resize(size);
        top_right_.resize(size);
        bottom_right_.resize(size);
        int x = 1;
        for (; x + lanes <= wide_end_; x += lanes) {
            const Floats gx = widened(row + x + 1) - widened(row + x - 1);
            const Floats gy = widened(down + x) - widened(up + x);
            const Floats v = square_root(gx * gx + gy * gy);
            store(bin_, x, loaded<Ints>(first_cell_, x) * bins + snapped_orientation<Floats, Ints>(gx, gy));
            const Floats vx1 = loaded<Floats>(weight1_, x) * v;
            const Floats vx0 = loaded<Floats>(weight0_, x) * v;
            store(top_left_, x, vy1 * vx1);
            store(bottom_left_, x, vy0 * vx1);
            store(top_right_, x, vy1 * vx0);
            store(bottom_right_, x, vy0 * vx0);
        }
        for (; x < visible_nc; ++x) {
            const auto gx = static_cast<float>(static_cast<int>(row[x + 1]) - static_cast<int>(row[x - 1]));
            const auto gy = static_cast<float>(static_cast<int>(down[x]) - static_cast<int>(up[x]));
            const float v = std::sqrt(gx * gx + gy * gy);
            const auto i = static_cast<std::size_t>(x);
            bin_[i] = first_cell_[i] * bins + snapped_orientation<float, int>(gx, gy);
            if (x < wide_end_) {
                const float vx1 = weight1_[i] * v;
                const float vx0 = weight0_[i] * v;
                top_left_[i] = vy1 * vx1;
                bottom_left_[i] = vy0 * vx1;
                top_right_[i] = vy1 * vx0;
                bottom_right_[i] = vy0 * vx0;
            } else {
                top_left_[i] = vy1 * weight1_[i] * v;
                bottom_left_[i] = vy0 * weight1_[i] * v;
                top_right_[i] = vy1 * weight0_[i] * v;
                bottom_right_[i] = vy0 * weight0_[i] * v;
            }
        }
    }

    // Adds the row's votes into the histograms in dlib's order for each bin, though not pixel by
    // pixel: a cell takes the votes of the pixels to its left before those of the pixels over it,
    // so all votes into the cells to the pixels' right go first, then those into the cells over
    // them. Each sweep runs through the stripes side by side, so that the additions into one bin
    // by neighbouring pixels, each waiting for the one before, overlap with other stripes' work.
    void vote_row() {
        float* top = &hist_[static_cast<std::size_t>(top_row_) * hist_stride_ * bins];
        float* bottom = top + static_cast<std::size_t>(hist_stride_) * bins;
        vote_sweep(top + bins, bottom + bins, top_right_.data(), bottom_right_.data());
        vote_sweep(top, bottom, top_left_.data(), bottom_left_.data());
    }

    void vote_sweep(float* __restrict top, float* __restrict bottom, const float* __restrict upper,
                    const float* __restrict lower) const {
        const int* __restrict bin = bin_.data();
        int start[stripes];
        int steps = stripe_start_[1] - stripe_start_[0];
        for (int s = 0; s < stripes; ++s) {
            start[s] = stripe_start_[s];
            steps = std::min(steps, stripe_start_[s + 1] - stripe_start_[s]);
        }
        for (int i = 0; i < steps; ++i) {
            for (int s = 0; s < stripes; ++s) {
                const int x = start[s] + i;
                top[bin[x]] += upper[x];
                bottom[bin[x]] += lower[x];
            }
        }
        for (int s = 0; s < stripes; ++s) {
            for (int x = start[s] + steps; x < stripe_start_[s + 1]; ++x) {
                top[bin[x]] += upper[x];
                bottom[bin[x]] += lower[x];
            }
        }
    }

    const float* cell_hist(int r, int c) const {
        return &hist_[(static_cast<std::size_t>(r) * hist_stride_ + static_cast<std::size_t>(c)) * bins];
    }

    // Each cell's energy, then each 2 x 2 block's normaliser.
    void block_norms(int cells_nr, int cells_nc) {
        const auto nc = static_cast<std::size_t>(cells_nc);
        norm_.assign(static_cast<std::size_t>(cells_nr) * nc, 0.0f);
        for (int r = 0; r < cells_nr; ++r) {
            for (int c = 0; c < cells_nc; ++c) {
                const float* h = cell_hist(r + 1, c + 1);
                float& energy = norm_[static_cast<std::size_t>(r) * nc + static_cast<std::size_t>(c)];
                for (int o = 0; o < 9; ++o) energy += (h[o] + h[o + 9]) * (h[o] + h[o + 9]);
            }
        }
        const float eps = 0.0001f;
        block_stride_ = nc - 1;
        block_nn_.resize(static_cast<std::size_t>(cells_nr - 1) * block_stride_);
        block_n_.resize(block_nn_.size());
        for (std::size_t r = 0; r + 1 < static_cast<std::size_t>(cells_nr); ++r) {
            for (std::size_t c = 0; c + 1 < nc; ++c) {
                const float* upper = &norm_[r * nc + c];
                const float* lower = upper + nc;
                const float nn = 0.2f * std::sqrt(upper[0] + upper[1] + lower[0] + lower[1] + eps);
                block_nn_[r * block_stride_ + c] = nn;
                block_n_[r * block_stride_ + c] = 0.1f / nn;
            }
        }
    }

    dlib::simd4f around(const std::vector<float>& blocks, int y, int x) const {
        const auto at = [&](int r, int c) { return blocks[static_cast<std::size_t>(r) * block_stride_ + static_cast<std::size_t>(c)]; };
        return dlib::simd4f(at(y + 1, x + 1), at(y, x + 1), at(y + 1, x), at(y, x));
    }

    // The 31 features of each cell: 18 orientations, 9 without the sign, 4 textures.
    void features(Features& hog, int hog_nr, int hog_nc, int rows_offset, int cols_offset) const {
        for (int y = 0; y < hog_nr; ++y) {
            const int yy = y + rows_offset;
            for (int x = 0; x < hog_nc; ++x) {
                const int xx = x + cols_offset;
                const dlib::simd4f nn = around(block_nn_, y, x);
                const dlib::simd4f n = around(block_n_, y, x);
                const float* h = cell_hist(y + 2, x + 2);
                dlib::simd4f t = 0;
                for (int o = 0; o < bins; o += 3) {
                    const dlib::simd4f h0 = dlib::min(dlib::simd4f(h[o]), nn) * n;
                    const dlib::simd4f h1 = dlib::min(dlib::simd4f(h[o + 1]), nn) * n;
                    const dlib::simd4f h2 = dlib::min(dlib::simd4f(h[o + 2]), nn) * n;
                    hog[o][yy][xx] = dlib::sum(h0);
                    hog[o + 1][yy][xx] = dlib::sum(h1);
                    hog[o + 2][yy][xx] = dlib::sum(h2);
                    t += h0 + h1 + h2;
                }
                t *= static_cast<float>(2 * 0.2357);
                for (int o = 0; o < 9; ++o) {
                    const dlib::simd4f h0 = dlib::min(dlib::simd4f(h[o] + h[o + 9]), nn) * n;
                    hog[o + 18][yy][xx] = dlib::sum(h0);
                }
                float texture[4];
                t.store(texture);
                for (int i = 0; i < 4; ++i) hog[27 + i][yy][xx] = texture[i];
            }
        }
    }

    std::vector<float> hist_;  // (cells + 2) x (cells + 2) x 18, one cell of margin all round
    int hist_stride_ = 0;
    std::vector<float> norm_;
    std::vector<float> block_nn_;
    std::vector<float> block_n_;
    std::size_t block_stride_ = 0;
    int wide_end_ = 1;
    int stripe_start_[stripes + 1] = {};  // the first column of each stripe, then the end
    std::vector<int> first_cell_;
    std::vector<float> weight0_;
    std::vector<float> weight1_;
    int top_row_ = 0;  // the histogram row of the cells above the current pixel row
    std::vector<int> bin_;
    std::vector<float> top_left_;
    std::vector<float> bottom_left_;
    std::vector<float> top_right_;
    std::vector<float> bottom_right_;
};

}  // namespace corvalo
