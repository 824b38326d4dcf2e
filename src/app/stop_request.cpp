/*
 * Records SIGINT and SIGTERM in a process-wide flag that the owner polls; the handler does nothing
 * but set it. The flag and the saved handlers are shared, so they serve one StopRequest at a time.
 */
#include "app/stop_request.hpp"

#include <atomic>
#include <csignal>

namespace corvalo {
namespace {

std::atomic<bool> stop_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void note_stop_signal(int) { stop_signalled.store(true); }

using Handler = void (*)(int);
Handler previous_interrupt = SIG_DFL;
Handler previous_terminate = SIG_DFL;

}  // namespace

StopRequest::StopRequest() {
    // Cleared before the handlers go in, so a signal that arrives straight after is kept.
    stop_signalled.store(false);
    previous_interrupt = std::signal(SIGINT, note_stop_signal);
    previous_terminate = std::signal(SIGTERM, note_stop_signal);
}

StopRequest::~StopRequest() {
    std::signal(SIGINT, previous_interrupt);
    std::signal(SIGTERM, previous_terminate);
}

bool StopRequest::requested() const { return stop_signalled.load(); }

}  // namespace corvalo
