#pragma once
// ManualClock: a Clock that moves only when a test says so.

#include <atomic>

#include "core/clock.hpp"

namespace corvalo::testing {

class ManualClock : public Clock {
public:
    explicit ManualClock(double start = 100.0) : now_(start) {}
    double seconds() const override { return now_.load(); }
    void advance(double seconds) { now_.store(now_.load() + seconds); }

private:
    std::atomic<double> now_;
};

}  // namespace corvalo::testing
