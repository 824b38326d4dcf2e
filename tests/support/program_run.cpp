#include "support/program_run.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace corvalo::testing {

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string path = std::string(CORVALO_BINARY_DIR) + "/" + program;
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    const int spawned = posix_spawn(&child_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        throw std::runtime_error("cannot start " + path);
    }
    output_ = pipe_ends[0];
}

RunningProgram::~RunningProgram() {
    if (waited_) return;
    kill(child_, SIGTERM);
    wait();
}

void RunningProgram::send_signal(int signal_number) const {
    if (!waited_) kill(child_, signal_number);
}

bool RunningProgram::running() const {
    if (waited_) return false;
    siginfo_t info{};
    // WNOWAIT leaves the ended child to wait(), which reads its status.
    if (waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

ProgramResult RunningProgram::wait() {
    ProgramResult result;
    if (waited_) return result;
    waited_ = true;
    std::array<char, 4096> buffer;
    for (ssize_t n; (n = read(output_, buffer.data(), buffer.size())) > 0;) result.output.append(buffer.data(), n);
    close(output_);
    int status = 0;
    waitpid(child_, &status, 0);
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments) {
    return RunningProgram(program, arguments).wait();
}

std::string last_corvalo_line(const std::string& output) {
    std::string last;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("corvalo: ")) last = line;
    }
    return last;
}

}  // namespace corvalo::testing
