#pragma once
// A private Xvfb server for one test process, on a free display number of :70 to :89.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

extern char** environ;

namespace corvalo::testing {

class XvfbDisplay {
public:
    // Starts Xvfb with one screen of `width` x `height` pixels and returns when it accepts
    // clients. Throws std::runtime_error when no display number of the range could be started.
    XvfbDisplay(int width, int height) {
        constexpr int first_number = 70;
        constexpr int number_count = 20;
        const int start = static_cast<int>(getpid()) % number_count;
        for (int attempt = 0; attempt < number_count; ++attempt) {
            const int number = first_number + (start + attempt) % number_count;
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            if (!claim(number)) continue;
            if (start_server(number, width, height)) return;
            release_claim();
        }
        throw std::runtime_error("Could not start Xvfb on any display from :70 to :89 (is Xvfb installed?)");
    }

    ~XvfbDisplay() {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
        release_claim();
    }

    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // The display name, such as ":73".
    const std::string& name() const { return name_; }

private:
    // Test processes running side by side claim a number with a lock of their own first, since two
    // servers starting on one number can leave the survivor without its socket.
    bool claim(int number) {
        claim_ = open(("/tmp/corvalo-xvfb-" + std::to_string(number) + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC,
                      0666);
        if (claim_ < 0) return false;
        if (flock(claim_, LOCK_EX | LOCK_NB) == 0) return true;
        release_claim();
        return false;
    }

    void release_claim() {
        if (claim_ >= 0) close(claim_);
        claim_ = -1;
    }

    // Xvfb writes its display number to the -displayfd pipe once it is ready; when the number asked
    // for is taken it may choose another one, which this test process has not claimed.
    bool start_server(int number, int width, int height) {
        int ready_pipe[2];
        if (pipe(ready_pipe) != 0) throw std::runtime_error("pipe failed");
        fcntl(ready_pipe[0], F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string display = ":" + std::to_string(number);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::string program = "Xvfb";
        std::string displayfd = "-displayfd";
        std::string ready_fd = std::to_string(ready_pipe[1]);
        std::string screen_option = "-screen";
        std::string zero = "0";
        std::string nolisten = "-nolisten";
        std::string tcp = "tcp";
        std::string noreset = "-noreset";
        char* argv[] = {program.data(), display.data(), displayfd.data(), ready_fd.data(), screen_option.data(),
                        zero.data(), screen.data(), nolisten.data(), tcp.data(), noreset.data(), nullptr};
        const int error = posix_spawnp(&server_, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready_pipe[1]);
        if (error != 0) {
            close(ready_pipe[0]);
            throw std::runtime_error("Could not run Xvfb");
        }
        char answer[16] = {};
        pollfd ready{ready_pipe[0], POLLIN, 0};
        const bool answered = poll(&ready, 1, 10000) == 1 && read(ready_pipe[0], answer, sizeof answer - 1) > 0;
        close(ready_pipe[0]);
        if (answered && std::atoi(answer) == number && accepts_clients(display)) {
            name_ = display;
            return true;
        }
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
        return false;
    }

    static bool accepts_clients(const std::string& display) {
        Display* connection = XOpenDisplay(display.c_str());
        if (connection == nullptr) return false;
        XCloseDisplay(connection);
        return true;
    }

    pid_t server_ = 0;
    int claim_ = -1;
    std::string name_;
};

}  // namespace corvalo::testing
