/*
 * Starts the opener program with the address as its single argument and returns without waiting
 * for it to finish.
 */
#include "platform/x11/xdg_open_browser.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "core/errors.hpp"

extern char** environ;

namespace corvalo::x11 {

void XdgOpenBrowser::launch(const std::string& address) {
    std::string program = opener_;
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number itself, so the message is built from that and not from
    // errno.
    const int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        throw RuntimeError("Could not start " + opener_ + " for the web address \"" + address +
                           "\": " + std::strerror(error));
    }
    // Without a wait the finished child would stay a zombie; the thread copies the process id
    // because launch returns first.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

}  // namespace corvalo::x11
