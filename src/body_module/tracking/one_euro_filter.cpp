/*
 * Smooths a value's speed at a fixed cutoff, then the value itself at a cutoff that grows with
 * that speed, so slow movement is steadied and fast movement lags less.
 */
#include "body_module/tracking/one_euro_filter.hpp"

#include <cmath>
#include <numbers>

namespace corvalo::body_tracking {

OneEuroFilter::OneEuroFilter(const OneEuroOptions& options)
    : options_(options), frequency_(options.initial_frequency) {}

double OneEuroFilter::alpha(double cutoff) const {
    const double period = 1.0 / frequency_;
    const double tau = 1.0 / (2.0 * std::numbers::pi * cutoff);
    // With cutoff 1 at 30 samples a second, tau is about 0.159 and the period 0.033, so alpha is
    // about 0.17.
    return 1.0 / (1.0 + tau / period);
}

double OneEuroFilter::apply(double seconds, double value_scale, double value) {
    // Leaves all state untouched; the negated test also catches a NaN timestamp.
    if (has_time_ && !(seconds > last_time_)) return value;
    if (has_time_) frequency_ = 1.0 / (seconds - last_time_);
    has_time_ = true;
    last_time_ = seconds;
    // Must be read before value_.apply below replaces the last raw value.
    const double speed =
        value_.has_last_raw_value() ? (value - value_.last_raw_value()) * value_scale * frequency_ : 0.0;
    const double smoothed_speed = speed_.apply(speed, alpha(options_.derivate_cutoff));
    const double cutoff = options_.min_cutoff + options_.beta * std::abs(smoothed_speed);
    return value_.apply(value, alpha(cutoff));
}

void OneEuroFilter::reset() {
    frequency_ = options_.initial_frequency;
    has_time_ = false;
    value_.reset();
    speed_.reset();
}

}  // namespace corvalo::body_tracking
