#pragma once
// First-order low-pass filter: the first value passes, each later one is blended with the last
// output.

namespace corvalo::body_tracking {

class LowPassFilter {
public:
    // alpha * value + (1 - alpha) * last output; the value itself when the filter is empty.
    double apply(double value, double alpha);
    bool has_last_raw_value() const { return has_last_; }
    double last_raw_value() const { return last_raw_; }
    void reset() { has_last_ = false; }

private:
    bool has_last_ = false;
    double last_raw_ = 0.0;
    double last_output_ = 0.0;
};

}  // namespace corvalo::body_tracking
