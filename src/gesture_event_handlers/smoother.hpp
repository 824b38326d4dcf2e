#pragma once
// Smoother: the moving average of the last few values given to it.

#include <cstddef>
#include <deque>
#include <string>

namespace corvalo {

class Smoother {
public:
    // Averages over the last `smoothing_frames` values; ValueError when it is below 1.
    explicit Smoother(std::size_t smoothing_frames);

    // Adds `val` (dropping the oldest value once the window is full) and returns the mean of the
    // values held: `val` itself on the first call, the mean of the last N values from the N-th on.
    double smooth(double val);

    // The window configured under `key_path`: a whole number of at least 1. ValueError naming the
    // path and the value otherwise; the error of Config for a missing path.
    static std::size_t window_from_config(const std::string& key_path);

private:
    std::size_t _smoothing_frames;
    std::deque<double> _smoothing_buffer;
};

}  // namespace corvalo
