#pragma once
// dlib's fhog features of a grey picture (extract_fhog_features), the same floats with less work:
// each row's gradients, orientations and votes a vector of pixels at a time; the votes added into a
// band of the two histogram rows around the pixel row, a pixel's four at once, in two stripes side by
// side; each column's bilinear weights once per picture size; each block's normaliser once instead
// of for each of its four cells, and the normalisers and features a vector of cells at once; the
// work space kept between pictures. Each value goes through dlib's operations in dlib's order (each
// histogram bin takes its votes in dlib's order of pixels), so the file must be built without
// contracting multiplications and additions.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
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
    static constexpr int stripes = 2;
    static constexpr float eps = 0.0001f;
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
        hist_.assign(static_cast<std::size_t>(cells_nr + 2) * bins * hist_stride_ + lanes, 0.0f);
        dlib::impl_fhog::init_hog(hog, hog_nr, hog_nc, rows_padding, cols_padding);

        const int visible_nr = static_cast<int>(std::min(static_cast<long>(cells_nr) * cell_size, img.nr())) - 1;
        const int visible_nc = static_cast<int>(std::min(static_cast<long>(cells_nc) * cell_size, img.nc())) - 1;
        column_weights(visible_nc, cell_size);
        band_row_ = -1;
        for (int y = 1; y < visible_nr; ++y) {
            row_votes(&img[y - 1][0], &img[y][0], &img[y + 1][0], y, cell_size, visible_nc);
            vote_row();
        }
        store_band();
        block_norms(cells_nr, cells_nc);
        features(hog, hog_nr, hog_nc, (rows_padding - 1) / 2, (cols_padding - 1) / 2);
    }

    // Which cell column each pixel column votes into first and with which weights. dlib takes the
    // columns eight at a time and the remaining ones one by one, each kind with its own rounding.
    void column_weights(int visible_nc, int cell_size) {
        if (visible_nc == weighed_nc_ && cell_size == weighed_cell_size_) return;
        weighed_nc_ = visible_nc;
        weighed_cell_size_ = cell_size;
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
        // from column to column): a stripe shares with the one before only the first cell of its
        // first pixels, whose votes into it are set aside.
        const int end = std::max(visible_nc, 1);
        stripe_start_[0] = 1;
        set_aside_end_[0] = 1;
        for (int s = 1; s < stripes; ++s) {
            int x = std::max(stripe_start_[s - 1], 1 + s * (visible_nc - 1) / stripes);
            while (x > 1 && x < visible_nc && first_cell_[x] == first_cell_[x - 1]) ++x;
            stripe_start_[s] = std::min(x, end);
        }
        stripe_start_[stripes] = end;
        for (int s = 1; s < stripes; ++s) {
            int x = stripe_start_[s];
            while (x < stripe_start_[s + 1] && first_cell_[x] == first_cell_[stripe_start_[s]]) ++x;
            set_aside_end_[s] = x;
        }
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
    // mirrored pairs (-x, y), whose dot products share their two products exactly. Always inlined:
    // a call would put the row's live vectors on the stack and back.
    template <typename Float, typename Int>
    [[gnu::always_inline]] static Int snapped_orientation(Float gx, Float gy) {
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
        return loaded<Vector>(&values[static_cast<std::size_t>(x)]);
    }

    template <typename Vector, typename T>
    static Vector loaded(const T* values) {
        Vector vector;
        std::memcpy(&vector, values, sizeof(vector));
        return vector;
    }

    template <typename Vector, typename T>
    static void store(std::vector<T>& values, int x, const Vector& vector) {
        std::memcpy(&values[static_cast<std::size_t>(x)], &vector, sizeof(vector));
    }

    // What each pixel of row `y` adds into the four cells around it: the histogram bin in the cell
    // to its upper left and the four amounts, `lanes` pixels at a time; where dlib takes the columns
    // eight at a time with one rounding and its last ones with another, each lane takes its own.
    // A last vector that would pass the row's end overlaps the one before instead; pixels too few
    // for a vector go one by one.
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
        set_aside_.resize(2 * size);
        votes_.resize(4 * size);
        if (visible_nc - 1 < lanes) {
            for (int x = 1; x < visible_nc; ++x) pixel_votes(up, row, down, x, vy0, vy1);
            return;
        }
        // The stores could alias the members, so the loop reads only local pointers.
        const int* __restrict const first_cell = first_cell_.data();
        const float* __restrict const weight0 = weight0_.data();
        const float* __restrict const weight1 = weight1_.data();
        int* __restrict const bin = bin_.data();
        float* __restrict const votes = votes_.data();
        const int stride = hist_stride_;
        const int wide_end = wide_end_;
        for (int x = 1;; x += lanes) {
            x = std::min(x, visible_nc - lanes);
            const Floats gx = widened(row + x + 1) - widened(row + x - 1);
            const Floats gy = widened(down + x) - widened(up + x);
            const Floats v = square_root(gx * gx + gy * gy);
            const Ints bins_from = loaded<Ints>(first_cell + x) + snapped_orientation<Floats, Ints>(gx, gy) * stride;
            std::memcpy(bin + x, &bins_from, sizeof(bins_from));
            const Floats w1 = loaded<Floats>(weight1 + x);
            const Floats w0 = loaded<Floats>(weight0 + x);
            Floats upper_left = vy1 * (w1 * v), lower_left = vy0 * (w1 * v);
            Floats upper_right = vy1 * (w0 * v), lower_right = vy0 * (w0 * v);
            if (x + lanes > wide_end) {
                const auto last = lane_numbers() + x >= wide_end;
                upper_left = last ? vy1 * w1 * v : upper_left;
                lower_left = last ? vy0 * w1 * v : lower_left;
                upper_right = last ? vy1 * w0 * v : upper_right;
                lower_right = last ? vy0 * w0 * v : lower_right;
            }
            store_quads(votes + 4 * x, upper_left, lower_left, upper_right, lower_right);
            if (x + lanes == visible_nc) break;
        }
    }

    // One pixel's votes, as row_votes gives them.
    void pixel_votes(const unsigned char* up, const unsigned char* row, const unsigned char* down, int x, float vy0, float vy1) {
        const auto gx = static_cast<float>(static_cast<int>(row[x + 1]) - static_cast<int>(row[x - 1]));
        const auto gy = static_cast<float>(static_cast<int>(down[x]) - static_cast<int>(up[x]));
        const float v = std::sqrt(gx * gx + gy * gy);
        const auto i = static_cast<std::size_t>(x);
        bin_[i] = first_cell_[i] + snapped_orientation<float, int>(gx, gy) * hist_stride_;
        float* votes = &votes_[4 * i];
        if (x < wide_end_) {
            const float vx1 = weight1_[i] * v;
            const float vx0 = weight0_[i] * v;
            votes[0] = vy1 * vx1;
            votes[1] = vy0 * vx1;
            votes[2] = vy1 * vx0;
            votes[3] = vy0 * vx0;
        } else {
            votes[0] = vy1 * weight1_[i] * v;
            votes[1] = vy0 * weight1_[i] * v;
            votes[2] = vy1 * weight0_[i] * v;
            votes[3] = vy0 * weight0_[i] * v;
        }
    }

    template <int... i>
    static constexpr Ints lane_numbers(std::integer_sequence<int, i...>) {
        return Ints{i...};
    }
    static constexpr Ints lane_numbers() { return lane_numbers(std::make_integer_sequence<int, lanes>{}); }

    // The lanes of two vectors of `count` lanes, one after the other, from the first or the second
    // half of each.
    template <int count, int half, typename Vector, int... i>
    static Vector interleaving(Vector a, Vector b, std::integer_sequence<int, i...>) {
        return __builtin_shufflevector(a, b, ((i % 2 == 0 ? 0 : count) + half * count / 2 + i / 2)...);
    }

    template <int half, typename Vector>
    static Vector interleaving(Vector a, Vector b) {
        constexpr int count = sizeof(Vector) / sizeof(a[0]);
        return interleaving<count, half>(a, b, std::make_integer_sequence<int, count>{});
    }

    // Two vectors' lanes one after the other: the first vector's first lane, the second's, ...
    static std::pair<Floats, Floats> interleaved(Floats a, Floats b) {
        return {interleaving<0>(a, b), interleaving<1>(a, b)};
    }

    // The same for pairs of lanes.
    static std::pair<Floats, Floats> pairs_interleaved(Floats a, Floats b) {
        using Longs = long long __attribute__((vector_size(sizeof(Floats))));
        const auto la = Longs(a);
        const auto lb = Longs(b);
        return {Floats(interleaving<0>(la, lb)), Floats(interleaving<1>(la, lb))};
    }

    // The votes of `lanes` pixels from x on, four for each pixel: into its upper and lower left
    // cells, then its upper and lower right ones.
    static void store_quads(float* quads, Floats upper_left, Floats lower_left, Floats upper_right, Floats lower_right) {
        const auto [left0, left1] = interleaved(upper_left, lower_left);
        const auto [right0, right1] = interleaved(upper_right, lower_right);
        const auto [quads0, quads1] = pairs_interleaved(left0, right0);
        const auto [quads2, quads3] = pairs_interleaved(left1, right1);
        const Floats laid_out[4] = {quads0, quads1, quads2, quads3};
        std::memcpy(quads, laid_out, sizeof(laid_out));
    }

    // Adds the row's votes into the band of the two histogram rows around it, each bin's in dlib's
    // order. A pixel's four votes, side by side in memory, go in together; the stripes go side by
    // side, so that the additions into one bin by neighbouring pixels, each waiting for the one
    // before, overlap with other stripes' work. The votes set aside, of a stripe's first pixels into
    // the cells that the stripe before also votes into, come after the stripes; adding zero in their
    // place leaves a bin as it is, as its votes are never negative.
    void vote_row() {
        if (top_row_ != band_row_) {
            store_band();
            band_row_ = top_row_;
            load_band();
        }
        for (int s = 1; s < stripes; ++s) {
            for (int x = stripe_start_[s]; x < set_aside_end_[s]; ++x) {
                const auto i = static_cast<std::size_t>(x);
                set_aside_[2 * i] = std::exchange(votes_[4 * i], 0.0f);
                set_aside_[2 * i + 1] = std::exchange(votes_[4 * i + 1], 0.0f);
            }
        }
        // The band's stores could alias the members, so the loops read only local pointers.
        float* __restrict const band = band_.data();
        const int* __restrict const bin = bin_.data();
        const float* __restrict const votes = votes_.data();
        const auto vote = [&](int x) { add_quad(band + 2 * bin[x], votes + 4 * x); };
        int steps = stripe_start_[1] - stripe_start_[0];
        for (int s = 1; s < stripes; ++s) steps = std::min(steps, stripe_start_[s + 1] - stripe_start_[s]);
        int start[stripes];
        std::copy(stripe_start_, stripe_start_ + stripes, start);
        for (int i = 0; i < steps; ++i) {
            for (int s = 0; s < stripes; ++s) vote(start[s] + i);
        }
        for (int s = 0; s < stripes; ++s) {
            for (int x = start[s] + steps; x < stripe_start_[s + 1]; ++x) vote(x);
        }
        for (int s = 1; s < stripes; ++s) {
            for (int x = stripe_start_[s]; x < set_aside_end_[s]; ++x) {
                float* pair = band + 2 * bin[x];
                pair[0] += set_aside_[2 * static_cast<std::size_t>(x)];
                pair[1] += set_aside_[2 * static_cast<std::size_t>(x) + 1];
            }
        }
    }

    using Quad = float __attribute__((vector_size(4 * sizeof(float))));

    static void add_quad(float* __restrict to, const float* __restrict amounts) {
        Quad sum, amount;
        std::memcpy(&sum, to, sizeof(sum));
        std::memcpy(&amount, amounts, sizeof(amount));
        sum += amount;
        std::memcpy(to, &sum, sizeof(sum));
    }

    // The band holds the histogram rows band_row_ and band_row_ + 1 with each bin's two values,
    // upper and lower, side by side.
    void load_band() {
        band_.resize(static_cast<std::size_t>(2 * bins * hist_stride_));
        for (int o = 0; o < bins; ++o) {
            const float* upper = hist_line(band_row_, o);
            const float* lower = hist_line(band_row_ + 1, o);
            float* pairs = &band_[static_cast<std::size_t>(2 * o * hist_stride_)];
            for (int c = 0; c < hist_stride_; ++c) {
                pairs[2 * c] = upper[c];
                pairs[2 * c + 1] = lower[c];
            }
        }
    }

    void store_band() {
        if (band_row_ < 0) return;
        for (int o = 0; o < bins; ++o) {
            float* upper = hist_line(band_row_, o);
            float* lower = hist_line(band_row_ + 1, o);
            const float* pairs = &band_[static_cast<std::size_t>(2 * o * hist_stride_)];
            for (int c = 0; c < hist_stride_; ++c) {
                upper[c] = pairs[2 * c];
                lower[c] = pairs[2 * c + 1];
            }
        }
    }

    // The histogram of orientation `o` along histogram row `r`, one value for each cell column.
    float* hist_line(int r, int o) {
        return &hist_[(static_cast<std::size_t>(r) * bins + static_cast<std::size_t>(o)) * hist_stride_];
    }
    const float* hist_line(int r, int o) const {
        return &hist_[(static_cast<std::size_t>(r) * bins + static_cast<std::size_t>(o)) * hist_stride_];
    }

    // Each cell's energy, then each 2 x 2 block's normaliser, a row of cells at a time.
    void block_norms(int cells_nr, int cells_nc) {
        const auto nc = static_cast<std::size_t>(cells_nc);
        norm_.assign(static_cast<std::size_t>(cells_nr) * nc, 0.0f);
        for (int r = 0; r < cells_nr; ++r) {
            float* energy = &norm_[static_cast<std::size_t>(r) * nc];
            for (int o = 0; o < 9; ++o) {
                const float* along = hist_line(r + 1, o) + 1;
                const float* against = hist_line(r + 1, o + 9) + 1;
                for (std::size_t c = 0; c < nc; ++c) energy[c] += (along[c] + against[c]) * (along[c] + against[c]);
            }
        }
        block_stride_ = cells_nc - 1;
        const auto blocks = static_cast<std::size_t>(cells_nr - 1) * static_cast<std::size_t>(block_stride_);
        block_nn_.resize(blocks + lanes);
        block_n_.resize(blocks + lanes);
        for (int r = 0; r + 1 < cells_nr; ++r) {
            const float* upper = &norm_[static_cast<std::size_t>(r) * nc];
            const float* lower = upper + nc;
            const int first = r * block_stride_;
            int c = 0;
            for (; c + lanes <= block_stride_; c += lanes) {
                const Floats energy = loaded<Floats>(norm_, r * cells_nc + c) + loaded<Floats>(norm_, r * cells_nc + c + 1) +
                                      loaded<Floats>(norm_, (r + 1) * cells_nc + c) +
                                      loaded<Floats>(norm_, (r + 1) * cells_nc + c + 1);
                const Floats nn = 0.2f * square_root(energy + eps);
                store(block_nn_, first + c, nn);
                store(block_n_, first + c, 0.1f / nn);
            }
            for (; c < block_stride_; ++c) {
                const float nn = 0.2f * std::sqrt(upper[c] + upper[c + 1] + lower[c] + lower[c + 1] + eps);
                block_nn_[static_cast<std::size_t>(first + c)] = nn;
                block_n_[static_cast<std::size_t>(first + c)] = 0.1f / nn;
            }
        }
    }

    // dlib's sum of a simd4f (a, b, c, d), for `lanes` of them at once: (a + b) + (c + d) with SSE3
    // or later, (a + c) + (b + d) with SSE2 alone.
    static Floats block_sum(const Floats (&part)[4]) {
#if defined(DLIB_HAVE_SSE3)
        return (part[0] + part[1]) + (part[2] + part[3]);
#else
        return (part[0] + part[2]) + (part[1] + part[3]);
#endif
    }

    // One of a cell's features: its histogram value clipped and scaled by each of its four blocks'
    // normalisers, summed.
    static Floats normalised(Floats value, const Floats (&nn)[4], const Floats (&n)[4], Floats (&part)[4]) {
        for (int k = 0; k < 4; ++k) part[k] = (value < nn[k] ? value : nn[k]) * n[k];
        return block_sum(part);
    }

    // The 31 features of each cell: 18 orientations, 9 without the sign, 4 textures; `lanes` cells
    // of a row at a time, each with dlib's operations for one cell.
    void features(Features& hog, int hog_nr, int hog_nc, int rows_offset, int cols_offset) const {
        for (int y = 0; y < hog_nr; ++y) {
            const int yy = y + rows_offset;
            for (int x = 0; x < hog_nc; x += lanes) {
                // The four blocks around the cell, in dlib's order.
                Floats nn[4], n[4];
                const int at[4] = {(y + 1) * block_stride_ + x + 1, y * block_stride_ + x + 1, (y + 1) * block_stride_ + x,
                                   y * block_stride_ + x};
                for (int k = 0; k < 4; ++k) {
                    nn[k] = loaded<Floats>(block_nn_, at[k]);
                    n[k] = loaded<Floats>(block_n_, at[k]);
                }
                Floats feature[bands];
                Floats part[4];
                Floats texture[4] = {};
                for (int o = 0; o < bins; o += 3) {
                    Floats triple[4] = {};
                    for (int i = 0; i < 3; ++i) {
                        feature[o + i] = normalised(cells(y + 2, o + i, x + 2), nn, n, part);
                        for (int k = 0; k < 4; ++k) triple[k] = i == 0 ? part[k] : triple[k] + part[k];
                    }
                    for (int k = 0; k < 4; ++k) texture[k] += triple[k];
                }
                for (int o = 0; o < 9; ++o) {
                    feature[bins + o] = normalised(cells(y + 2, o, x + 2) + cells(y + 2, o + 9, x + 2), nn, n, part);
                }
                for (int k = 0; k < 4; ++k) feature[27 + k] = texture[k] * static_cast<float>(2 * 0.2357);
                // A whole vector's copy is one store; only the last cells of a row take a call.
                const bool whole = x + lanes <= hog_nc;
                const auto count = static_cast<std::size_t>(hog_nc - x);
                for (int f = 0; f < bands; ++f) {
                    float* to = &hog[static_cast<std::size_t>(f)][yy][x + cols_offset];
                    if (whole) {
                        std::memcpy(to, &feature[f], sizeof(Floats));
                    } else {
                        std::memcpy(to, &feature[f], count * sizeof(float));
                    }
                }
            }
        }
    }

    // `lanes` cells' histogram values of orientation `o` from cell column `c` on.
    Floats cells(int r, int o, int c) const {
        Floats values;
        std::memcpy(&values, hist_line(r, o) + c, sizeof(values));
        return values;
    }

    // (cells + 2) x 18 x (cells + 2): for each histogram row and orientation a line along the cell
    // columns, one cell of margin all round; then room for reading a vector past the last cell.
    std::vector<float> hist_;
    int hist_stride_ = 0;
    std::vector<float> norm_;
    std::vector<float> block_nn_;  // then room for reading a vector past the last block
    std::vector<float> block_n_;
    int block_stride_ = 0;
    int weighed_nc_ = -1;  // the picture size and cell size the column weights are for
    int weighed_cell_size_ = 0;
    int wide_end_ = 1;
    int stripe_start_[stripes + 1] = {};  // the first column of each stripe, then the end
    std::vector<int> first_cell_;
    std::vector<float> weight0_;
    std::vector<float> weight1_;
    int top_row_ = 0;  // the histogram row of the cells above the current pixel row
    std::vector<int> bin_;
    std::vector<float> votes_;  // four for each pixel, as store_quads lays them out
    int set_aside_end_[stripes] = {};  // each stripe's first pixels whose votes into their left cells are set aside
    std::vector<float> set_aside_;
    int band_row_ = -1;
    std::vector<float> band_;
};

}  // namespace corvalo
