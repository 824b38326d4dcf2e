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
#if defined(__AVX512F__)
    static constexpr int lanes = 16;
#elif defined(__AVX__)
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
            gradient_row(&img[y - 1][0], &img[y][0], &img[y + 1][0], visible_nc);
            vote_row(y, cell_size, visible_nc);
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
    }

    using Bytes = unsigned char __attribute__((vector_size(lanes)));
    using Ints = int __attribute__((vector_size(lanes * sizeof(int))));
    using Floats = float __attribute__((vector_size(lanes * sizeof(float))));

    // The orientation, one of 18, nearest a gradient: of one pixel or of several at once.
    template <typename Float, typename Int>
    static Int snapped_orientation(Float gx, Float gy) {
        static constexpr float dx[9] = {1.0000f, 0.9397f, 0.7660f, 0.500f, 0.1736f, -0.1736f, -0.5000f, -0.7660f, -0.9397f};
        static constexpr float dy[9] = {0.0000f, 0.3420f, 0.6428f, 0.8660f, 0.9848f, 0.9848f, 0.8660f, 0.6428f, 0.3420f};
        Float best_dot{};
        Int best_o{};
        for (int o = 0; o < 9; ++o) {
            const Float dot = gx * dx[o] + gy * dy[o];
            const auto along = dot > best_dot;
            best_dot = along ? dot : best_dot;
            best_o = along ? Int{} + o : best_o;
            const auto against = -dot > best_dot;
            best_dot = against ? -dot : best_dot;
            best_o = against ? Int{} + (o + 9) : best_o;
        }
        return best_o;
    }

    static Floats widened(const unsigned char* bytes) {
        Bytes loaded;
        std::memcpy(&loaded, bytes, sizeof(loaded));
        return __builtin_convertvector(__builtin_convertvector(loaded, Ints), Floats);
    }

    // Each pixel's squared gradient length and its orientation, `lanes` pixels at a time.
    void gradient_row(const unsigned char* up, const unsigned char* row, const unsigned char* down, int visible_nc) {
        const auto size = static_cast<std::size_t>(std::max(visible_nc, 1));
        length_.resize(size);
        orientation_.resize(size);
        int x = 1;
        for (; x + lanes <= visible_nc; x += lanes) {
            const Floats gx = widened(row + x + 1) - widened(row + x - 1);
            const Floats gy = widened(down + x) - widened(up + x);
            const Floats length = gx * gx + gy * gy;
            const Ints orientation = snapped_orientation<Floats, Ints>(gx, gy);
            std::memcpy(&length_[static_cast<std::size_t>(x)], &length, sizeof(length));
            std::memcpy(&orientation_[static_cast<std::size_t>(x)], &orientation, sizeof(orientation));
        }
        for (; x < visible_nc; ++x) {
            const auto gx = static_cast<float>(static_cast<int>(row[x + 1]) - static_cast<int>(row[x - 1]));
            const auto gy = static_cast<float>(static_cast<int>(down[x]) - static_cast<int>(up[x]));
            length_[static_cast<std::size_t>(x)] = gx * gx + gy * gy;
            orientation_[static_cast<std::size_t>(x)] = snapped_orientation<float, int>(gx, gy);
        }
    }

    // Adds each pixel's gradient length into the four cells around it, pixel by pixel as dlib does.
    void vote_row(int y, int cell_size, int visible_nc) {
        const float yp = static_cast<float>((static_cast<double>(static_cast<float>(y)) + 0.5) /
                                                static_cast<double>(static_cast<float>(cell_size)) -
                                            0.5);
        const int iyp = static_cast<int>(std::floor(yp));
        const float vy0 = yp - static_cast<float>(iyp);
        const auto vy1 = static_cast<float>(1.0 - static_cast<double>(vy0));
        float* top = &hist_[static_cast<std::size_t>(iyp + 1) * hist_stride_ * bins];
        float* bottom = top + static_cast<std::size_t>(hist_stride_) * bins;
        for (int x = 1; x < visible_nc; ++x) {
            const float v = std::sqrt(length_[x]);
            const std::size_t bin = static_cast<std::size_t>(first_cell_[x]) * bins + static_cast<std::size_t>(orientation_[x]);
            float v11, v01, v10, v00;
            if (x < wide_end_) {
                const float vx1 = weight1_[x] * v;
                const float vx0 = weight0_[x] * v;
                v11 = vy1 * vx1;
                v01 = vy0 * vx1;
                v10 = vy1 * vx0;
                v00 = vy0 * vx0;
            } else {
                v11 = vy1 * weight1_[x] * v;
                v01 = vy0 * weight1_[x] * v;
                v10 = vy1 * weight0_[x] * v;
                v00 = vy0 * weight0_[x] * v;
            }
            top[bin] += v11;
            bottom[bin] += v01;
            top[bin + bins] += v10;
            bottom[bin + bins] += v00;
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
    std::vector<int> first_cell_;
    std::vector<float> weight0_;
    std::vector<float> weight1_;
    std::vector<float> length_;
    std::vector<int> orientation_;
};

}  // namespace corvalo
