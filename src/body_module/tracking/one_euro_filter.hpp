#pragma once
// The one-euro filter of one value: a low-pass filter whose cutoff rises with the value's speed.

#include "body_module/tracking/low_pass_filter.hpp"

namespace corvalo::body_tracking {

struct OneEuroOptions {
    double min_cutoff = 1.0;
    double beta = 0.0;
    double derivate_cutoff = 1.0;
    double initial_frequency = 30.0;  // samples a second until two timestamps give one
};

class OneEuroFilter {
public:
    explicit OneEuroFilter(const OneEuroOptions& options = {});

    // The filtered value at `seconds`. The speed is measured in value units times `value_scale` per
    // second. A timestamp that is not later than the last one returns the value unfiltered.
    double apply(double seconds, double value_scale, double value);
    void reset();

private:
    double alpha(double cutoff) const;

    OneEuroOptions options_;
    double frequency_;
    bool has_time_ = false;
    double last_time_ = 0.0;
    LowPassFilter value_;
    LowPassFilter speed_;
};

}  // namespace corvalo::body_tracking
