#pragma once
// Waits on the calling thread; injectable so tests record waits instead of sleeping.

namespace corvalo {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Blocks the calling thread for `seconds` (0 returns at once). Safe to call from any thread.
    virtual void sleep_for(double seconds) = 0;
};

// Sleeps with the standard library.
class ThreadSleeper : public Sleeper {
public:
    void sleep_for(double seconds) override;
};

}  // namespace corvalo
