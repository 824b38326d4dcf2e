/*
 * Finds a window by its exact title and has the window manager keep it above others. Each call of
 * keep_on_top first gets the window, from the remembered id or a walk down from the root, and then
 * takes one of two routes depending on whether the window is mapped. The helpers work on the
 * display that with_display passes in, and found_ is what survives from one call to the next.
 */
#include "platform/x11/x11_window_on_top.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <optional>

namespace corvalo::x11 {
namespace {

constexpr long net_wm_state_add = 1;
constexpr long source_application = 1;
// The root counts as depth 0, so windows up to four levels below it are compared.
constexpr int deepest_search = 4;

// Gives the _NET_WM_NAME title, or nothing when the property is missing or not UTF-8 text. The
// length 1024 counts 32-bit units, so at most 4096 bytes are read and a longer title comes back
// cut.
std::optional<std::string> utf8_title(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long item_count = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8_string, &type, &format, &item_count,
                           &bytes_after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> title;
    if (type == utf8_string && format == 8) title.emplace(reinterpret_cast<const char*>(data), item_count);
    // Xlib allocated the buffer, so it is freed whether or not its type matched; the title holds
    // its own copy.
    XFree(data);
    return title;
}

bool has_title(Display* display, Window window, const std::string& title) {
    // When a UTF-8 title exists it decides alone; the older WM_NAME is compared only without one.
    if (const auto name = utf8_title(display, window)) return *name == title;
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || name == nullptr) return false;
    const bool matches = title == name;
    XFree(name);
    return matches;
}

// The first window titled `title` at or below `window`, searching children top-down; window
// managers put the application's window inside a frame of their own.
std::optional<Window> find_titled_window(Display* display, Window window, const std::string& title, int depth) {
    // The window itself is tested before its children, so the outermost match on a branch wins.
    if (has_title(display, window, title)) return window;
    if (depth == deepest_search) return std::nullopt;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned child_count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &child_count)) return std::nullopt;
    std::optional<Window> found;
    // XQueryTree lists children from bottom to top, so counting down visits the topmost first.
    // Testing i before the decrement ends the loop correctly at 0, also for a window without
    // children.
    for (unsigned i = child_count; i-- > 0 && !found;) {
        found = find_titled_window(display, children[i], title, depth + 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// A window that is mapped inside an unmapped parent (IsUnviewable) counts as mapped. A failed
// attribute query counts as not mapped.
bool is_mapped(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
}

void add_state_property(Display* display, Window window, Atom wm_state, Atom above) {
    Atom type = None;
    int format = 0;
    unsigned long item_count = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    bool present = false;
    if (XGetWindowProperty(display, window, wm_state, 0, 1024, False, XA_ATOM, &type, &format, &item_count,
                           &bytes_after, &data) == Success &&
        data != nullptr) {
        // Xlib returns format 32 items as an array of long, whatever its size, which is why the
        // data can be read as Atom values.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        present = type == XA_ATOM && std::find(atoms, atoms + item_count, above) != atoms + item_count;
        XFree(data);
    }
    if (!present) {
        // Appending keeps the other states already in the property, and the check above stops
        // repeated calls from adding the same atom again.
        XChangeProperty(display, window, wm_state, XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(&above), 1);
    }
}

void request_state(Display* display, Window window, Atom wm_state, Atom above) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wm_state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = net_wm_state_add;
    event.xclient.data.l[1] = static_cast<long>(above);
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = source_application;
    // The message goes to the root window with the substructure masks, because that is where a
    // window manager listens for such requests; the window concerned is named inside the event.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Asked every frame: the window last found is checked first, and the tree searched only when it is
// gone or has another title.
std::optional<Window> window_titled(Display* display, const std::string& window_name,
                                    std::optional<std::pair<std::string, Window>>& found) {
    if (found && found->first == window_name && has_title(display, found->second, window_name)) return found->second;
    // Forgotten before the search, so a failed search leaves no old id behind and the next call
    // walks the tree again.
    found.reset();
    const auto window = find_titled_window(display, DefaultRootWindow(display), window_name, 0);
    if (window) found.emplace(window_name, *window);
    return window;
}

}  // namespace

void X11WindowOnTop::keep_on_top(const std::string& window_name) {
    connection_.with_display([&](Display* display) {
        const auto window = window_titled(display, window_name, found_);
        if (!window) return;
        const Atom wm_state = XInternAtom(display, "_NET_WM_STATE", False);
        const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
        // Once a window is mapped its state property belongs to the window manager, so a change
        // has to be requested; before that the program may write the property itself.
        if (is_mapped(display, *window)) {
            request_state(display, *window, wm_state, above);
        } else {
            add_state_property(display, *window, wm_state, above);
        }
        XSync(display, False);
    });
}

}  // namespace corvalo::x11
