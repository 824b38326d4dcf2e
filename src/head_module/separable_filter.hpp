#pragma once
// A faster float_spatially_filter_image_separable of dlib: the same multiplications and additions in
// the same order for every pixel, so exactly the same result, but `Lanes` pixels at a time where
// dlib takes 8, and its one-at-a-time last columns done `Lanes` rows at a time.

#include <algorithm>
#include <cstring>
#include <vector>

#include <dlib/array2d.h>
#include <dlib/image_transforms/assign_image.h>
#include <dlib/matrix.h>

namespace corvalo {

template <int Lanes>
class SeparableFilter {
    static_assert(Lanes == 4 || Lanes == 8 || Lanes == 16);
    // dlib's blocks are 8 wide: 16 lanes take two at a time and a last one alone.
    static constexpr int block_lanes = Lanes < 8 ? Lanes : 8;
    typedef float Vector __attribute__((vector_size(Lanes * sizeof(float))));
    typedef float Block __attribute__((vector_size(block_lanes * sizeof(float))));
    static_assert(sizeof(Vector) == Lanes * sizeof(float) && sizeof(Block) == block_lanes * sizeof(float));

public:
    // What dlib::float_spatially_filter_image_separable(in, out, row_filter, col_filter, scratch,
    // add_to) returns and leaves in `out`.
    dlib::rectangle operator()(const dlib::array2d<float>& in, dlib::array2d<float>& out,
                               const dlib::matrix<float, 0, 1>& row_filter, const dlib::matrix<float, 0, 1>& col_filter,
                               bool add_to) {
        if (in.size() == 0) {
            out.clear();
            return {};
        }
        rows_ = in.nr();
        out.set_size(rows_, in.nc());
        row_taps_ = row_filter.size();
        col_taps_ = col_filter.size();
        first_row_ = col_taps_ / 2;
        first_col_ = row_taps_ / 2;
        last_row_ = rows_ - (col_taps_ - 1) / 2;
        last_col_ = in.nc() - (row_taps_ - 1) / 2;
        // dlib's 8-wide blocks end where its one-column-at-a-time loop starts.
        blocks_end_ = first_col_;
        while (blocks_end_ < last_col_ - 7) blocks_end_ += 8;
        const dlib::rectangle non_border(first_col_, first_row_, last_col_ - 1, last_row_ - 1);
        if (!add_to) dlib::zero_border_pixels(out, non_border);
        scratch_.set_size(rows_, in.nc());
        tail_.assign(static_cast<std::size_t>(std::max(0L, last_col_ - blocks_end_) * (rows_ + tail_padding)), 0.0f);
        if (row_taps_ == face_filter_taps) {
            filter_rows<face_filter_taps>(in, &row_filter(0));
        } else {
            filter_rows<0>(in, &row_filter(0));
        }
        if (col_taps_ == face_filter_taps) {
            filter_columns<face_filter_taps>(out, &col_filter(0), add_to);
        } else {
            filter_columns<0>(out, &col_filter(0), add_to);
        }
        return non_border;
    }

private:
    // dlib's sum for one block of pixels, `pixels(n)` pointing at the pixels of tap n: taps in three
    // interleaved partial sums, the leftover taps in the first, then first + (second + third).
    // `Taps`, when not 0, is the filter's length known when compiling.
    template <typename V, long Taps, typename Pixels>
    static void block_sum(const float* filter, long filter_taps, Pixels&& pixels, float* to, const float* add = nullptr) {
        const long taps = Taps > 0 ? Taps : filter_taps;
        V sum1{}, sum2{}, sum3{}, p;
        long n = 0;
        for (; n < taps - 2; n += 3) {
            std::memcpy(&p, pixels(n), sizeof p);
            sum1 += p * filter[n];
            std::memcpy(&p, pixels(n + 1), sizeof p);
            sum2 += p * filter[n + 1];
            std::memcpy(&p, pixels(n + 2), sizeof p);
            sum3 += p * filter[n + 2];
        }
        for (; n < taps; ++n) {
            std::memcpy(&p, pixels(n), sizeof p);
            sum1 += p * filter[n];
        }
        sum1 += sum2 + sum3;
        if (add != nullptr) {
            std::memcpy(&p, add, sizeof p);
            sum1 += p;
        }
        std::memcpy(to, &sum1, sizeof sum1);
    }

    // dlib's sum for pixels of its last columns, here `Lanes` rows of one column: the taps in turn.
    template <long Taps, typename Pixels>
    static void column_sum(const float* filter, long filter_taps, Pixels&& pixels, float* to) {
        const long taps = Taps > 0 ? Taps : filter_taps;
        Vector sum{}, p;
        for (long n = 0; n < taps; ++n) {
            std::memcpy(&p, pixels(n), sizeof p);
            sum += p * filter[n];
        }
        std::memcpy(to, &sum, sizeof sum);
    }

    static constexpr long tail_padding = 2 * Lanes;
    float* tail_column(long c) { return tail_.data() + (c - blocks_end_) * (rows_ + tail_padding); }

    // The filter's coefficients where no image store can change them, so that they stay in registers.
    template <long Taps>
    struct Coefficients {
        explicit Coefficients(const float* filter) : pointer(filter) {
            if constexpr (Taps > 0) {
                std::copy_n(filter, Taps, copy);
                pointer = copy;
            }
        }
        float copy[Taps > 0 ? Taps : 1];
        const float* pointer;
    };

    // The length of dlib's face filters is compiled in; others are read as they come.
    static constexpr long face_filter_taps = 10;

    template <long Taps>
    void filter_rows(const dlib::array2d<float>& in, const float* coefficients) {
        const Coefficients<Taps> copy(coefficients);
        const float* filter = copy.pointer;
        for (long r = 0; r < rows_; ++r) {
            const float* row = &in[r][0] - first_col_;
            float* scratch = &scratch_[r][0];
            long c = first_col_;
            for (; c + Lanes <= blocks_end_; c += Lanes) {
                block_sum<Vector, Taps>(filter, row_taps_, [&](long n) { return row + c + n; }, scratch + c);
            }
            for (; c < blocks_end_; c += block_lanes) {
                block_sum<Block, Taps>(filter, row_taps_, [&](long n) { return row + c + n; }, scratch + c);
            }
        }
        // The last columns `Lanes` rows at a time, from the pixels they read stored by column, and
        // kept by column for the column filter.
        if (blocks_end_ >= last_col_) return;
        const long inputs = last_col_ - blocks_end_ + row_taps_ - 1;
        const long column_length = rows_ + tail_padding;
        by_column_.assign(static_cast<std::size_t>(inputs * column_length), 0.0f);
        for (long r = 0; r < rows_; ++r) {
            const float* row = &in[r][blocks_end_ - first_col_];
            for (long k = 0; k < inputs; ++k) by_column_[static_cast<std::size_t>(k * column_length + r)] = row[k];
        }
        for (long c = blocks_end_; c < last_col_; ++c) {
            const float* column = by_column_.data() + (c - blocks_end_) * column_length;
            for (long r = 0; r < rows_; r += Lanes) {
                column_sum<Taps>(filter, row_taps_, [&](long n) { return column + n * column_length + r; },
                                 tail_column(c) + r);
            }
        }
    }

    template <long Taps>
    void filter_columns(dlib::array2d<float>& out, const float* coefficients, bool add_to) {
        const Coefficients<Taps> copy(coefficients);
        const float* filter = copy.pointer;
        for (long r = first_row_; r < last_row_; ++r) {
            const long top = r - first_row_;
            float* row = &out[r][0];
            long c = first_col_;
            for (; c + Lanes <= blocks_end_; c += Lanes) {
                block_sum<Vector, Taps>(filter, col_taps_, [&](long m) { return &scratch_[top + m][c]; }, row + c,
                                  add_to ? row + c : nullptr);
            }
            for (; c < blocks_end_; c += block_lanes) {
                block_sum<Block, Taps>(filter, col_taps_, [&](long m) { return &scratch_[top + m][c]; }, row + c,
                                  add_to ? row + c : nullptr);
            }
        }
        float sums[Lanes];
        for (long c = blocks_end_; c < last_col_; ++c) {
            const float* column = tail_column(c);
            for (long r = first_row_; r < last_row_; r += Lanes) {
                column_sum<Taps>(filter, col_taps_, [&](long m) { return column + r - first_row_ + m; }, sums);
                for (long i = 0; i < Lanes && r + i < last_row_; ++i) {
                    out[r + i][c] = add_to ? out[r + i][c] + sums[i] : sums[i];
                }
            }
        }
    }

    dlib::array2d<float> scratch_;
    std::vector<float> by_column_;  // the pixels the last columns read, by column
    std::vector<float> tail_;       // the row filter's last columns, by column
    long rows_ = 0;
    long row_taps_ = 0;
    long col_taps_ = 0;
    long first_row_ = 0;
    long first_col_ = 0;
    long last_row_ = 0;
    long last_col_ = 0;
    long blocks_end_ = 0;
};

}  // namespace corvalo
