#pragma once
// Clock: a monotonic counter in seconds, injectable so tests control time.

#include <memory>

namespace corvalo {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary fixed origin; never decreases. Safe to call from any thread.
    virtual double seconds() const = 0;
};

// The process's high-resolution monotonic counter.
std::shared_ptr<const Clock> steady_clock();

}  // namespace corvalo
