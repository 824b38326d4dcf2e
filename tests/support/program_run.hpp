#pragma once
// Runs one of the built programs as a child process and collects what it wrote.

#include <string>
#include <vector>

namespace corvalo::testing {

struct ProgramResult {
    int exit_status = -1;  // -1 when the program did not exit normally
    std::string output;    // standard output and standard error together
};

// Runs build/<program> with the arguments and waits for it. The child inherits the environment.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace corvalo::testing
