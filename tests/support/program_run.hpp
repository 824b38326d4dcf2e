#pragma once
// Runs one of the built programs as a child process and collects what it wrote.

#include <sys/types.h>

#include <string>
#include <vector>

namespace corvalo::testing {

struct ProgramResult {
    int exit_status = -1;  // -1 when the program did not exit normally
    std::string output;    // standard output, and standard error too unless kept apart
    std::string errors;    // standard error, when kept apart
};

enum class ErrorStream { with_output, apart };

// A started build/<program>; the child inherits the environment. Destroyed before `wait`, it ends
// the program first.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                   ErrorStream error_stream = ErrorStream::with_output);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // True until the program has ended; leaves collecting it to wait().
    bool running() const;

    // Sends the signal to the program.
    void send_signal(int signal_number) const;
    // Waits for the program to end (once).
    ProgramResult wait();

private:
    pid_t child_ = 0;
    int output_ = -1;
    int errors_ = -1;
    bool waited_ = false;
};

// The last line of `output` that the program itself wrote about how its run ended (the one that
// begins with "corvalo: "), without its newline; empty when there is none. A sanitizer's report
// may follow it.
std::string last_corvalo_line(const std::string& output);

// Runs build/<program> with the arguments and waits for it.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          ErrorStream error_stream = ErrorStream::with_output);

}  // namespace corvalo::testing
