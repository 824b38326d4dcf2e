/*
 * Starts a private Xvfb server for the test process and drives windows on it through short-lived
 * Xlib connections. The constructor walks the display numbers, and for each candidate takes a file
 * lock, forks Xvfb and waits for its answer before keeping it. The window helpers connect through
 * open_display, which calls use_private_display, so whichever helper runs first starts the server.
 * They then look up their window by title with find_in and drop the connection on return.
 */
#include "support/xvfb_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace corvalo::testing {

namespace {

bool accepts_clients(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    XCloseDisplay(connection);
    return true;
}

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// Each call opens a connection of its own, which the deleter closes when the caller's pointer goes
// out of scope.
DisplayPtr open_display() {
    DisplayPtr display(XOpenDisplay(use_private_display().c_str()), XCloseDisplay);
    if (!display) throw std::runtime_error("cannot open the test display");
    return display;
}

std::string title_of(Display* display, Window window) {
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value) return "";
    // The length comes from nitems and the bytes are taken as they are, so titles compare equal
    // only when their encodings agree too.
    std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return title;
}

// Depth-first search below parent, which is not tested itself. The result is 0 when nothing
// matches or the tree cannot be queried.
Window find_in(Display* display, Window parent, const std::string& title) {
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // A window with the right title that is not viewable is passed over and its children are
        // searched instead, so a lookup can give 0 until the window is mapped.
        if (title_of(display, children[i]) == title && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            found = children[i];
        } else {
            found = find_in(display, children[i], title);
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    constexpr int first_number = 70;
    constexpr int number_count = 100;
    // The process id spreads parallel test processes over the range. Process 4242 starts at offset
    // 42, so it tries :112 up to :169 and then wraps round to :70 up to :111.
    const int start = static_cast<int>(::getpid()) % number_count;
    for (int attempt = 0; attempt < number_count; ++attempt) {
        const int number = first_number + (start + attempt) % number_count;
        if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
        if (!claim(number)) continue;
        if (start_server(number, width, height)) return;
        release_claim();
    }
    throw std::runtime_error("Could not start Xvfb on any display from :70 to :169 (is Xvfb installed?)");
}

XvfbDisplay::~XvfbDisplay() {
    // The server is stopped and reaped before the claim goes, so no other test process can claim
    // the number while Xvfb is still shutting down.
    stop_server();
    release_claim();
}

// Two servers starting on one number can leave the survivor without its socket, hence the claim.
bool XvfbDisplay::claim(int number) {
    // O_CLOEXEC matters here: an flock belongs to the open file, so a descriptor inherited by Xvfb
    // would keep the number locked after this process closes its own.
    claim_ = ::open(("/tmp/corvalo-xvfb-" + std::to_string(number) + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC,
                    0666);
    if (claim_ < 0) return false;
    if (::flock(claim_, LOCK_EX | LOCK_NB) == 0) return true;
    release_claim();
    return false;
}

void XvfbDisplay::release_claim() {
    if (claim_ >= 0) ::close(claim_);
    claim_ = -1;
}

// Xvfb writes its display number to the -displayfd pipe once it is ready; when the number asked
// for is taken it may choose another one, which this test process has not claimed.
bool XvfbDisplay::start_server(int number, int width, int height) {
    int ready_pipe[2];
    if (::pipe(ready_pipe) != 0) throw std::runtime_error("pipe failed");
    ::fcntl(ready_pipe[0], F_SETFD, FD_CLOEXEC);
    const std::string display = std::string(":").append(std::to_string(number));
    const std::string ready_fd = std::to_string(ready_pipe[1]);
    // The depth of 24 gives the eight bits per colour that capture_window unpacks.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Built before the fork: the child only makes async-signal-safe calls.
    const char* argv[] = {"Xvfb", display.c_str(), "-displayfd", ready_fd.c_str(), "-screen", "0", screen.c_str(),
                          "-nolisten", "tcp", "-noreset", nullptr};
    server_ = ::fork();
    if (server_ < 0) {
        ::close(ready_pipe[0]);
        ::close(ready_pipe[1]);
        throw std::runtime_error("fork failed");
    }
    if (server_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null_device = ::open("/dev/null", O_WRONLY);
        ::dup2(null_device, STDOUT_FILENO);
        ::dup2(null_device, STDERR_FILENO);
        ::execvp("Xvfb", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(ready_pipe[1]);
    // One byte fewer than the buffer is read below, so the zeroed last byte ends the string for
    // atoi.
    char answer[16] = {};
    pollfd ready{ready_pipe[0], POLLIN, 0};
    // Waits at most ten seconds. If Xvfb exits early or cannot be executed, the last write end
    // closes, poll wakes and read returns 0, so a failed start is noticed at once rather than
    // after the full wait.
    const bool answered = ::poll(&ready, 1, 10000) == 1 && ::read(ready_pipe[0], answer, sizeof answer - 1) > 0;
    ::close(ready_pipe[0]);
    if (answered && std::atoi(answer) == number && accepts_clients(display)) {
        name_ = display;
        return true;
    }
    stop_server();
    return false;
}

void XvfbDisplay::stop_server() {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
}

const std::string& use_private_display() {
    // A function-local static is built once even when threads race to it, and is destroyed at
    // normal process exit. If the constructor throws, the next call tries again.
    static const XvfbDisplay server(2560, 1440);
    // The environment is set inside a static initialiser so that it happens once, after the server
    // is up. It must come before a Qt application is created, since Qt reads both variables at
    // startup.
    static const std::string& name = []() -> const std::string& {
        ::setenv("DISPLAY", server.name().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return server.name();
    }();
    return name;
}

unsigned long find_window(const std::string& title) {
    auto display = open_display();
    return find_in(display.get(), DefaultRootWindow(display.get()), title);
}

cv::Mat capture_window(const std::string& title) {
    auto display = open_display();
    const Window window = find_in(display.get(), DefaultRootWindow(display.get()), title);
    if (!window) return {};
    // Read from the root window: a window reaching past the screen's edge cannot be read itself.
    XWindowAttributes attributes;
    XGetWindowAttributes(display.get(), window, &attributes);
    const Window root = DefaultRootWindow(display.get());
    int x0 = 0, y0 = 0;
    Window child;
    XTranslateCoordinates(display.get(), window, root, 0, 0, &x0, &y0, &child);
    // Cuts the size at the right screen edge: a 400 pixel wide window at x 2400 on a 2560 pixel
    // screen gives 160 columns. As the pixels come from the root window, whatever covers the
    // window is captured too.
    const int width = std::min(attributes.width, DisplayWidth(display.get(), 0) - x0);
    const int height = std::min(attributes.height, DisplayHeight(display.get(), 0) - y0);
    XImage* image = XGetImage(display.get(), root, x0, y0, width, height, AllPlanes, ZPixmap);
    if (!image) return {};
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Blue sits in the low byte, so 0x112233 becomes (0x33, 0x22, 0x11), the channel order
            // OpenCV expects.
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(pixel & 0xff, (pixel >> 8) & 0xff, (pixel >> 16) & 0xff);
        }
    }
    XDestroyImage(image);
    return picture;
}

void request_close(const std::string& title) {
    auto display = open_display();
    const Window window = find_in(display.get(), DefaultRootWindow(display.get()), title);
    if (!window) throw std::runtime_error("no window titled " + title);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    XSendEvent(display.get(), window, False, NoEventMask, &event);
    XFlush(display.get());
}

void press_key(const std::string& title, const std::string& key) {
    auto display = open_display();
    const Window window = find_in(display.get(), DefaultRootWindow(display.get()), title);
    if (!window) throw std::runtime_error("no window titled " + title);
    // XTest events go to the focused window, so the focus request has to precede the key. Only the
    // keycode is sent, without Shift or other modifiers.
    XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display.get(), XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
    XFlush(display.get());
}

}  // namespace corvalo::testing
