#pragma once
// A faster float_spatially_filter_image_separable of dlib: the same multiplications and additions in
// the same order for every pixel, so exactly the same result, but `Lanes` pixels at a time where
// dlib takes 8, and its one-at-a-time last columns done 8 rows at a time.

#include <cstring>
#include <vector>

#include <dlib/array2d.h>
#include <dlib/image_transforms/assign_image.h>
#include <dlib/matrix.h>

namespace corvalo {

template <int Lanes>
class SeparableFilter {
    static_assert(Lanes % 8 == 0 || Lanes == 4);
    using Vector = float __attribute__((vector_size(Lanes * sizeof(float))));
    using Column = float __attribute__((vector_size(8 * sizeof(float))));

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
        tail_.assign(static_cast<std::size_t>(std::max(0L, last_col_ - blocks_end_) * (rows_ + 16)), 0.0f);
        filter_rows(in, &row_filter(0));
        filter_columns(out, &col_filter(0), add_to);
        return non_border;
    }

private:
    template <typename V>
    static V load(const float* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    template <typename V>
    static void store(float* p, const V& v) {
        std::memcpy(p, &v, sizeof v);
    }

    // dlib's sum for one block: taps in three interleaved partial sums, the leftover taps in the
    // first, then first + (second + third).
    template <typename V, typename Load>
    static V block_sum(const float* filter, long taps, Load&& at) {
        V sum1{}, sum2{}, sum3{};
        long n = 0;
        for (; n < taps - 2; n += 3) {
            sum1 += at(n) * filter[n];
            sum2 += at(n + 1) * filter[n + 1];
            sum3 += at(n + 2) * filter[n + 2];
        }
        for (; n < taps; ++n) sum1 += at(n) * filter[n];
        sum1 += sum2 + sum3;
        return sum1;
    }

    // dlib's sum for one of the last columns: the taps in turn.
    template <typename Load>
    static Column column_sum(const float* filter, long taps, Load&& at) {
        Column sum{};
        for (long n = 0; n < taps; ++n) sum += at(n) * filter[n];
        return sum;
    }

    float* tail_column(long c) { return tail_.data() + (c - blocks_end_) * (rows_ + 16); }

    void filter_rows(const dlib::array2d<float>& in, const float* filter) {
        for (long r = 0; r < rows_; ++r) {
            const float* row = &in[r][0] - first_col_;
            float* scratch = &scratch_[r][0];
            long c = first_col_;
            for (; c + Lanes <= blocks_end_; c += Lanes) {
                store(scratch + c, block_sum<Vector>(filter, row_taps_, [&](long n) { return load<Vector>(row + c + n); }));
            }
            for (; c < blocks_end_; c += 8) {
                store(scratch + c, block_sum<Column>(filter, row_taps_, [&](long n) { return load<Column>(row + c + n); }));
            }
        }
        // The last columns 8 rows at a time, kept by column for the column filter.
        for (long c = blocks_end_; c < last_col_; ++c) {
            for (long r = 0; r < rows_; r += 8) {
                const Column sum = column_sum(filter, row_taps_, [&](long n) {
                    Column pixels{};
                    for (long i = 0; i < 8 && r + i < rows_; ++i) pixels[i] = in[r + i][c - first_col_ + n];
                    return pixels;
                });
                store(tail_column(c) + r, sum);
            }
        }
    }

    void filter_columns(dlib::array2d<float>& out, const float* filter, bool add_to) {
        for (long r = first_row_; r < last_row_; ++r) {
            const long top = r - first_row_;
            float* row = &out[r][0];
            long c = first_col_;
            for (; c + Lanes <= blocks_end_; c += Lanes) {
                Vector sum = block_sum<Vector>(filter, col_taps_, [&](long m) { return load<Vector>(&scratch_[top + m][c]); });
                if (add_to) sum += load<Vector>(row + c);
                store(row + c, sum);
            }
            for (; c < blocks_end_; c += 8) {
                Column sum = block_sum<Column>(filter, col_taps_, [&](long m) { return load<Column>(&scratch_[top + m][c]); });
                if (add_to) sum += load<Column>(row + c);
                store(row + c, sum);
            }
        }
        for (long c = blocks_end_; c < last_col_; ++c) {
            const float* column = tail_column(c);
            for (long r = first_row_; r < last_row_; r += 8) {
                const Column sum = column_sum(filter, col_taps_, [&](long m) { return load<Column>(column + r - first_row_ + m); });
                for (long i = 0; i < 8 && r + i < last_row_; ++i) {
                    out[r + i][c] = add_to ? out[r + i][c] + sum[i] : sum[i];
                }
            }
        }
    }

    dlib::array2d<float> scratch_;
    std::vector<float> tail_;  // the row filter's last columns, by column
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
