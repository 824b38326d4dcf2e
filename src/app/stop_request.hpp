#pragma once
// Turns the termination signals (Ctrl+C, a logout, kill) into a request that the frame loop sees,
// so the run closes as when the window is closed and no button or key is left held.

namespace corvalo {

class StopRequest {
public:
    // Catches SIGINT and SIGTERM while the object lives; the previous handlers come back after.
    StopRequest();
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    // Whether one of the signals arrived since the object was made.
    bool requested() const;
};

}  // namespace corvalo
