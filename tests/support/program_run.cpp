/*
 * Starts a built program with its output connected to pipes, then drains those pipes and collects
 * the exit status. The constructor spawns the child and keeps the read ends; wait() reads them to
 * their end, closes them and reaps the child. The flag set by wait() guards the other methods,
 * since the process id must not be used once the child has been reaped.
 */
#include "support/program_run.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace corvalo::testing {

namespace {

// The first end is for reading, the second for writing.
void open_pipe(int (&ends)[2]) {
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
}

// Appends what is readable on `fd` to `text`; false at the end of the stream.
bool read_available(int fd, std::string& text) {
    std::array<char, 4096> buffer;
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0) text.append(buffer.data(), static_cast<std::size_t>(n));
    // The end of the stream (0) and a read error (-1) both give false, and the caller then closes
    // the descriptor.
    return n > 0;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                               ErrorStream error_stream) {
    const std::string path = std::string(CORVALO_BINARY_DIR) + "/" + program;
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `words`, which must stay unchanged until the spawn;
    // the list has to end with a null pointer.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipe_ends[2];
    int error_ends[2] = {-1, -1};
    open_pipe(pipe_ends);
    const bool apart = error_stream == ErrorStream::apart;
    if (apart) open_pipe(error_ends);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these actions out in order, so standard output is in place before standard
    // error is pointed at the same pipe or at its own.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, apart ? error_ends[1] : pipe_ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    if (apart) posix_spawn_file_actions_addclose(&actions, error_ends[0]);
    // A program that reads its input meets the end at once and does not wait on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    const int spawned = posix_spawn(&child_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end open, reading would never reach the end of the stream and
    // wait() would hang.
    close(pipe_ends[1]);
    if (apart) close(error_ends[1]);
    // posix_spawn returns its error number. The destructor does not run for an object whose
    // constructor throws, so the read ends are closed by hand here.
    if (spawned != 0) {
        close(pipe_ends[0]);
        if (apart) close(error_ends[0]);
        throw std::runtime_error("cannot start " + path);
    }
    output_ = pipe_ends[0];
    errors_ = error_ends[0];
}

RunningProgram::~RunningProgram() {
    if (waited_) return;
    // Only asks the program to end; wait() then blocks until it has, discarding what it still
    // wrote.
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
    // With WNOHANG the call also succeeds when the child has not ended, and then the process id in
    // `info` is zero.
    return info.si_pid == 0;
}

ProgramResult RunningProgram::wait() {
    ProgramResult result;
    // A second call returns the default result: status -1 and empty texts.
    if (waited_) return result;
    waited_ = true;
    // Both streams are read as they come, so neither pipe fills while the other is waited on.
    std::array<pollfd, 2> streams{pollfd{output_, POLLIN, 0}, pollfd{errors_, POLLIN, 0}};
    std::array<std::string*, 2> texts{&result.output, &result.errors};
    // A descriptor of -1 marks a finished stream, or standard error when it was not kept apart;
    // poll skips such entries. The loop ends when the streams do, which needs every holder of a
    // write end to have closed it.
    while (streams[0].fd >= 0 || streams[1].fd >= 0) {
        if (poll(streams.data(), streams.size(), -1) < 0) break;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            // A hang-up without data counts too, as the read that follows is what finds the end.
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            if (!read_available(streams[i].fd, *texts[i])) {
                close(streams[i].fd);
                streams[i].fd = -1;
            }
        }
    }
    int status = 0;
    waitpid(child_, &status, 0);
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}

ProgramResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                          ErrorStream error_stream) {
    // The temporary lives until wait() has returned, so its destructor finds the child already
    // collected.
    return RunningProgram(program, arguments, error_stream).wait();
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
