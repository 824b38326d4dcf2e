#pragma once
// DiagnosticLines: whole lines to one diagnostic stream from any thread; lines never interleave.

#include <mutex>
#include <ostream>
#include <string>

namespace corvalo {

class DiagnosticLines {
public:
    // `out` must outlive the object, and every writer on other threads must go through it.
    explicit DiagnosticLines(std::ostream& out) : _out(out) {}

    // Writes `line` and a newline, and flushes.
    void write(const std::string& line);

private:
    std::mutex _mutex;
    std::ostream& _out;
};

}  // namespace corvalo
