/*
 * Blends each value with the last output: at alpha 0.1, a 1.0 after an output of 0.5 gives 0.55.
 */
#include "body_module/tracking/low_pass_filter.hpp"

namespace corvalo::body_tracking {

double LowPassFilter::apply(double value, double alpha) {
    const double output = has_last_ ? alpha * value + (1.0 - alpha) * last_output_ : value;
    has_last_ = true;
    last_raw_ = value;
    last_output_ = output;
    return output;
}

}  // namespace corvalo::body_tracking
