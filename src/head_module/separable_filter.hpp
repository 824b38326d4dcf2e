#pragma once
// A faster float_spatially_filter_image_separable of dlib: the same multiplications and additions in
// the same order for every pixel, so exactly the same result, but `Lanes` pixels at a time where
// dlib takes 8 (two such vectors together, where the registers hold both), and its one-at-a-time
// last columns side by side.

#include <algorithm>
#include <cstdint>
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
    // dlib's last columns, fewer than 8, side by side.
    static constexpr int tail_lanes = 8;
    // Vectors summed side by side, sharing each coefficient's load: two where the registers hold
    // both vectors' sums; with 16 lanes one alone measured faster.
    static constexpr int wide = Lanes < 16 ? 2 : 1;
    typedef float Vector __attribute__((vector_size(Lanes * sizeof(float))));
    typedef float Block __attribute__((vector_size(block_lanes * sizeof(float))));
    typedef float Tail __attribute__((vector_size(tail_lanes * sizeof(float))));
    typedef int TailMask __attribute__((vector_size(tail_lanes * sizeof(int))));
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
        cols_ = in.nc();
        out.set_size(rows_, cols_);
        row_taps_ = row_filter.size();
        col_taps_ = col_filter.size();
        first_row_ = col_taps_ / 2;
        first_col_ = row_taps_ / 2;
        last_row_ = rows_ - (col_taps_ - 1) / 2;
        last_col_ = cols_ - (row_taps_ - 1) / 2;
        // dlib's 8-wide blocks end where its one-column-at-a-time loop starts.
        blocks_end_ = first_col_;
        while (blocks_end_ < last_col_ - 7) blocks_end_ += 8;
        const dlib::rectangle non_border(first_col_, first_row_, last_col_ - 1, last_row_ - 1);
        if (!add_to) dlib::zero_border_pixels(out, non_border);
        if (last_col_ <= first_col_) return non_border;
        make_scratch();
        if (row_taps_ == face_filter_taps) {
            filter_rows<face_filter_taps>(in, &row_filter(0));
        } else {
            filter_rows<0>(in, &row_filter(0));
        }
        if (col_taps_ == face_filter_taps) {
            add_to ? filter_columns<face_filter_taps, true>(out, &col_filter(0))
                   : filter_columns<face_filter_taps, false>(out, &col_filter(0));
        } else {
            add_to ? filter_columns<0, true>(out, &col_filter(0)) : filter_columns<0, false>(out, &col_filter(0));
        }
        return non_border;
    }

private:
    // dlib's sum for `Blocks` blocks of pixels side by side, `pixels(n, k)` pointing at block k's
    // pixels of tap n: taps in three interleaved partial sums, the leftover taps in the first, then
    // first + (second + third). The blocks share each coefficient's load. `Taps`, when not 0, is the
    // filter's length known when compiling.
    template <typename V, long Taps, int Blocks, typename Pixels>
    static void block_sums(const float* filter, long filter_taps, Pixels&& pixels, V (&sum1)[Blocks]) {
        const long taps = Taps > 0 ? Taps : filter_taps;
        V sum2[Blocks], sum3[Blocks], p;
        for (int k = 0; k < Blocks; ++k) sum1[k] = sum2[k] = sum3[k] = V{};
        long n = 0;
        for (; n < taps - 2; n += 3) {
            const float f1 = filter[n], f2 = filter[n + 1], f3 = filter[n + 2];
            for (int k = 0; k < Blocks; ++k) {
                std::memcpy(&p, pixels(n, k), sizeof p);
                sum1[k] += p * f1;
                std::memcpy(&p, pixels(n + 1, k), sizeof p);
                sum2[k] += p * f2;
                std::memcpy(&p, pixels(n + 2, k), sizeof p);
                sum3[k] += p * f3;
            }
        }
        for (; n < taps; ++n) {
            for (int k = 0; k < Blocks; ++k) {
                std::memcpy(&p, pixels(n, k), sizeof p);
                sum1[k] += p * filter[n];
            }
        }
        for (int k = 0; k < Blocks; ++k) sum1[k] += sum2[k] + sum3[k];
    }

    template <typename V, long Taps, typename Pixels>
    static void block_sum(const float* filter, long filter_taps, Pixels&& pixels, V& sum) {
        V sums[1];
        block_sums<V, Taps, 1>(filter, filter_taps, [&](long n, int) { return pixels(n); }, sums);
        sum = sums[0];
    }

    // dlib's sum for pixels of its last columns, here side by side: the taps in turn.
    template <long Taps, typename Pixels>
    static void tail_sum(const float* filter, long filter_taps, Pixels&& pixels, Tail& sum) {
        const long taps = Taps > 0 ? Taps : filter_taps;
        Tail p;
        sum = Tail{};
        for (long n = 0; n < taps; ++n) {
            std::memcpy(&p, pixels(n), sizeof p);
            sum += p * filter[n];
        }
    }

    template <typename V>
    static void store(const V& sum, float* to) {
        std::memcpy(to, &sum, sizeof sum);
    }

    template <typename V>
    static void add_and_store(V& sum, float* to) {
        V p;
        std::memcpy(&p, to, sizeof p);
        sum += p;
        std::memcpy(to, &sum, sizeof sum);
    }

    // The row filter's sums, row by row from column first_col_, each row aligned for the column
    // filter's loads and long enough for the last columns' `tail_lanes`.
    static constexpr long alignment = 64 / sizeof(float);
    void make_scratch() {
        stride_ = (last_col_ - first_col_ + tail_lanes + alignment - 1) / alignment * alignment;
        const std::size_t size = static_cast<std::size_t>(rows_ * stride_ + alignment);
        if (scratch_.size() < size) scratch_.resize(size);
        const auto address = reinterpret_cast<std::uintptr_t>(scratch_.data());
        scratch_rows_ = scratch_.data() + (alignment - address / sizeof(float) % alignment) % alignment;
    }
    float* scratch_row(long r) { return scratch_rows_ + r * stride_ - first_col_; }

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
        // The last columns read `tail_lanes` pixels from each tap, past the row's end: those past
        // the picture's end come from a copy of the last row.
        const long tail_reads = row_taps_ - 1 + tail_lanes;
        const long tail_end = blocks_end_ - first_col_ + tail_reads;
        for (long r = 0; r < rows_; ++r) {
            const float* row = &in[r][0] - first_col_;
            float* scratch = scratch_row(r);
            long c = first_col_;
            Vector sums[wide];
            for (; c + wide * Lanes <= blocks_end_; c += wide * Lanes) {
                block_sums<Vector, Taps, wide>(
                    filter, row_taps_, [&](long n, int k) { return row + c + k * Lanes + n; }, sums);
                for (int k = 0; k < wide; ++k) store(sums[k], scratch + c + k * Lanes);
            }
            Vector sum;
            for (; c + Lanes <= blocks_end_; c += Lanes) {
                block_sum<Vector, Taps>(filter, row_taps_, [&](long n) { return row + c + n; }, sum);
                store(sum, scratch + c);
            }
            Block block;
            for (; c < blocks_end_; c += block_lanes) {
                block_sum<Block, Taps>(filter, row_taps_, [&](long n) { return row + c + n; }, block);
                store(block, scratch + c);
            }
            if (c == last_col_) continue;
            const float* tail = row + c;
            if (r * cols_ + tail_end > rows_ * cols_) {
                last_row_copy_.resize(static_cast<std::size_t>(tail_reads));
                std::copy(tail, &in[r][0] + cols_, last_row_copy_.begin());
                tail = last_row_copy_.data();
            }
            Tail tail_sums;
            tail_sum<Taps>(filter, row_taps_, [&](long n) { return tail + n; }, tail_sums);
            store(tail_sums, scratch + c);
        }
    }

    template <long Taps, bool AddTo>
    void filter_columns(dlib::array2d<float>& out, const float* coefficients) {
        const Coefficients<Taps> copy(coefficients);
        const float* filter = copy.pointer;
        const long stride = stride_;
        const long tails = last_col_ - blocks_end_;
        // The last columns' sums go in with the pixels after them, kept as they were, unless those
        // are past the picture's end.
        TailMask in_tail;
        for (int i = 0; i < tail_lanes; ++i) in_tail[i] = i < tails ? -1 : 0;
        const float* const picture_end = &out[0][0] + rows_ * cols_;
        for (long r = first_row_; r < last_row_; ++r) {
            const float* window = scratch_row(r - first_row_);
            float* row = &out[r][0];
            long c = first_col_;
            const auto pixels = [&](long m) { return window + m * stride + c; };
            Vector sums[wide];
            for (; c + wide * Lanes <= blocks_end_; c += wide * Lanes) {
                block_sums<Vector, Taps, wide>(
                    filter, col_taps_, [&](long m, int k) { return pixels(m) + k * Lanes; }, sums);
                for (int k = 0; k < wide; ++k) {
                    AddTo ? add_and_store(sums[k], row + c + k * Lanes) : store(sums[k], row + c + k * Lanes);
                }
            }
            Vector sum;
            for (; c + Lanes <= blocks_end_; c += Lanes) {
                block_sum<Vector, Taps>(filter, col_taps_, pixels, sum);
                AddTo ? add_and_store(sum, row + c) : store(sum, row + c);
            }
            Block block;
            for (; c < blocks_end_; c += block_lanes) {
                block_sum<Block, Taps>(filter, col_taps_, pixels, block);
                AddTo ? add_and_store(block, row + c) : store(block, row + c);
            }
            if (tails == 0) continue;
            Tail tail;
            tail_sum<Taps>(filter, col_taps_, pixels, tail);
            if (row + c + tail_lanes <= picture_end) {
                Tail old;
                std::memcpy(&old, row + c, sizeof old);
                if constexpr (AddTo) tail += old;
                const Tail kept = in_tail ? tail : old;
                std::memcpy(row + c, &kept, sizeof kept);
            } else {
                for (long i = 0; i < tails; ++i) row[c + i] = AddTo ? row[c + i] + tail[i] : tail[i];
            }
        }
    }

    std::vector<float> scratch_;
    float* scratch_rows_ = nullptr;  // in scratch_, aligned
    long stride_ = 0;
    std::vector<float> last_row_copy_;  // the last columns' pixels of a row without pixels after them
    long rows_ = 0;
    long cols_ = 0;
    long row_taps_ = 0;
    long col_taps_ = 0;
    long first_row_ = 0;
    long first_col_ = 0;
    long last_row_ = 0;
    long last_col_ = 0;
    long blocks_end_ = 0;
};

}  // namespace corvalo
