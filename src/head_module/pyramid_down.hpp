#pragma once
// dlib's pyramid_down<N> of a grey picture (a bilinear resize to (N - 1) / N of each side), the same
// bytes with less work: each column's source and weights once per picture size instead of on every
// row, and eight columns at a time. Each value goes through dlib's operations in dlib's order, so the
// file must be built without contracting multiplications and additions.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <dlib/array2d.h>
#include <dlib/image_processing/generic_image.h>
#include <dlib/pixel.h>

namespace corvalo {

template <unsigned int N>
class PyramidDown {
public:
    template <typename Image>
    void operator()(const Image& image, dlib::array2d<unsigned char>& down) {
        const dlib::const_image_view<Image> in(image);
        down.set_size((static_cast<long>(N - 1) * in.nr()) / N, (static_cast<long>(N - 1) * in.nc()) / N);
        if (down.size() == 0 || in.size() == 0) return;
        columns(in.nc(), down.nc());
        const double y_scale = static_cast<double>(in.nr() - 1) / static_cast<double>(std::max<long>(down.nr() - 1, 1));
        double y = -y_scale;
        for (long r = 0; r < down.nr(); ++r) {
            y += y_scale;
            const long top = static_cast<long>(std::floor(y));
            const long bottom = std::min(top + 1, in.nr() - 1);
            row(&in[top][0], &in[bottom][0], y - static_cast<double>(top), &down[r][0], down.nc());
        }
    }

private:
    // Where each output column reads and with which weights. dlib takes the columns four at a time
    // while all four have a right neighbour, the rest one by one with a different rounding.
    void columns(long in_nc, long out_nc) {
        if (in_nc == in_nc_ && out_nc == out_nc_) return;
        in_nc_ = in_nc;
        out_nc_ = out_nc;
        left_.assign(static_cast<std::size_t>(out_nc), 0);
        right_.assign(left_.size(), 0);
        frac_.assign(left_.size(), 0.0f);
        inv_frac_.assign(left_.size(), 0.0f);
        const double x_scale = static_cast<double>(in_nc - 1) / static_cast<double>(std::max<long>(out_nc - 1, 1));
        const double x = -4 * x_scale;
        const auto step = static_cast<float>(4 * x_scale);
        float lanes[4] = {static_cast<float>(x), static_cast<float>(x + x_scale), static_cast<float>(x + 2 * x_scale),
                          static_cast<float>(x + 3 * x_scale)};
        long c = 0;
        for (;; c += 4) {
            int left[4];
            for (int k = 0; k < 4; ++k) {
                lanes[k] += step;
                left[k] = static_cast<int>(lanes[k]);
            }
            if (left[3] + 1 >= in_nc || c + 4 > out_nc) break;
            for (int k = 0; k < 4; ++k) {
                const auto i = static_cast<std::size_t>(c + k);
                left_[i] = left[k];
                right_[i] = left[k] + 1;
                frac_[i] = lanes[k] - static_cast<float>(left[k]);
                inv_frac_[i] = 1.0f - frac_[i];
            }
        }
        wide_end_ = c;
        double xs = -x_scale + static_cast<double>(c) * x_scale;
        for (; c < out_nc; ++c) {
            xs += x_scale;
            const auto i = static_cast<std::size_t>(c);
            left_[i] = static_cast<int>(std::floor(xs));
            right_[i] = static_cast<int>(std::min<long>(left_[i] + 1, in_nc - 1));
            frac_[i] = static_cast<float>(xs - left_[i]);
        }
    }

    void row(const unsigned char* top, const unsigned char* bottom, double tb_frac, unsigned char* out, long out_nc) const {
        const auto tb = static_cast<float>(tb_frac);
        const auto inv_tb = static_cast<float>(1 - tb_frac);
        // Local copies: the byte stores could otherwise alias the tables, reloaded for every column.
        const int* __restrict left = left_.data();
        const int* __restrict right = right_.data();
        const float* __restrict frac = frac_.data();
        const float* __restrict inv_frac = inv_frac_.data();
        unsigned char* __restrict written = out;
        const long wide_end = wide_end_;
        // dlib's weighted sum of one column's four pixels, or of eight columns side by side. Vectors go
        // by reference: the baseline build has no AVX registers to pass them in.
        const auto blend = [tb, inv_tb](auto& value, const auto& inv_f, const auto& f, const auto& top_left,
                                        const auto& top_right, const auto& bottom_left, const auto& bottom_right) {
            value = inv_tb * inv_f * top_left + inv_tb * f * top_right + tb * inv_f * bottom_left + tb * f * bottom_right;
        };
        long c = 0;
        // Eight columns at a time: the same operations on each, side by side.
        for (; c + lanes <= wide_end; c += lanes) {
            Ints top_left, top_right, bottom_left, bottom_right;
            for (int k = 0; k < lanes; ++k) {
                top_left[k] = top[left[c + k]];
                top_right[k] = top[right[c + k]];
                bottom_left[k] = bottom[left[c + k]];
                bottom_right[k] = bottom[right[c + k]];
            }
            Floats f, inv_f;
            std::memcpy(&f, frac + c, sizeof f);
            std::memcpy(&inv_f, inv_frac + c, sizeof inv_f);
            Floats value;
            blend(value, inv_f, f, __builtin_convertvector(top_left, Floats), __builtin_convertvector(top_right, Floats),
                  __builtin_convertvector(bottom_left, Floats), __builtin_convertvector(bottom_right, Floats));
            const Ints rounded = __builtin_convertvector(__builtin_convertvector(value, Doubles) + 0.5, Ints);
            for (int k = 0; k < lanes; ++k) written[c + k] = static_cast<unsigned char>(rounded[k]);
        }
        for (; c < wide_end; ++c) {
            float value;
            blend(value, inv_frac[c], frac[c], static_cast<float>(top[left[c]]), static_cast<float>(top[right[c]]),
                  static_cast<float>(bottom[left[c]]), static_cast<float>(bottom[right[c]]));
            written[c] = static_cast<unsigned char>(static_cast<double>(value) + 0.5);
        }
        for (long c = wide_end_; c < out_nc; ++c) {
            const auto i = static_cast<std::size_t>(c);
            const float lr = frac_[i];
            const float temp = static_cast<float>(
                (1 - tb_frac) * static_cast<double>((1 - lr) * static_cast<float>(top[left_[i]]) + lr * static_cast<float>(top[right_[i]])) +
                tb_frac * static_cast<double>((1 - lr) * static_cast<float>(bottom[left_[i]]) + lr * static_cast<float>(bottom[right_[i]])));
            dlib::assign_pixel(out[c], temp);
        }
    }

    static constexpr int lanes = 8;
    typedef int Ints __attribute__((vector_size(lanes * sizeof(int))));
    typedef float Floats __attribute__((vector_size(lanes * sizeof(float))));
    typedef double Doubles __attribute__((vector_size(lanes * sizeof(double))));

    long in_nc_ = -1;
    long out_nc_ = -1;
    long wide_end_ = 0;
    std::vector<int> left_;
    std::vector<int> right_;
    std::vector<float> frac_;
    std::vector<float> inv_frac_;
};

}  // namespace corvalo
