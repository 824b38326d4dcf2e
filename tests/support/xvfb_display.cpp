#include "support/xvfb_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace corvalo::testing {

namespace {

// Runs Xvfb with -displayfd so the server itself picks a free display number without races
// between test processes; the server gets SIGTERM when this process ends.
std::string start_xvfb() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(pipe_fds[0]);
        const std::string fd = std::to_string(pipe_fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1440x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    std::string number;
    char c;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    return ":" + number;
}

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

DisplayPtr open_display() {
    DisplayPtr display(XOpenDisplay(use_private_display().c_str()), XCloseDisplay);
    if (!display) throw std::runtime_error("cannot open the test display");
    return display;
}

std::string title_of(Display* display, Window window) {
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value) return "";
    std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return title;
}

Window find_in(Display* display, Window parent, const std::string& title) {
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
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

const std::string& use_private_display() {
    static const std::string name = [] {
        std::string display = start_xvfb();
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return display;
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
    const int width = std::min(attributes.width, DisplayWidth(display.get(), 0) - x0);
    const int height = std::min(attributes.height, DisplayHeight(display.get(), 0) - y0);
    XImage* image = XGetImage(display.get(), root, x0, y0, width, height, AllPlanes, ZPixmap);
    if (!image) return {};
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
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
    XSendEvent(display.get(), window, False, NoEventMask, &event);
    XFlush(display.get());
}

void press_key(const std::string& title, const std::string& key) {
    auto display = open_display();
    const Window window = find_in(display.get(), DefaultRootWindow(display.get()), title);
    if (!window) throw std::runtime_error("no window titled " + title);
    XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display.get(), XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
    XFlush(display.get());
}

}  // namespace corvalo::testing
