/*
 * Builds the list of monitor rectangles and trims each to the area that panels and docks leave
 * free. The rectangles come from XRandR or, failing that, from the screen size; the work area
 * comes from root window properties. Each source may be missing, and the code then falls back to a
 * coarser answer instead of failing. Widths and heights are turned into right and bottom edges,
 * which lie one past the last pixel.
 */
#include "platform/x11/x11_monitors.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <optional>

namespace corvalo::x11 {
namespace {

constexpr int monitors_major_version = 1;
constexpr int monitors_minor_version = 5;

// The CARDINAL values of a root window property, none when it is absent.
std::optional<std::vector<long>> cardinal_property(Display* display, const char* name) {
    // True asks only for an existing atom: if no client has ever named the property, it cannot be
    // set.
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long item_count = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 values are read. False leaves the property
    // in place.
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False,
                                          XA_CARDINAL, &type, &format, &item_count, &bytes_after, &data);
    if (status != Success || data == nullptr) return std::nullopt;
    std::optional<std::vector<long>> values;
    // Xlib hands over format 32 items as C longs, even where a long has 64 bits, hence the cast to
    // long below. Another type or format yields no values, but the data is still freed.
    if (type == XA_CARDINAL && format == 32) {
        const auto* items = reinterpret_cast<const long*>(data);
        values.emplace(items, items + item_count);
    }
    XFree(data);
    return values;
}

std::optional<WorkArea> current_desktop_work_area(Display* display) {
    const auto areas = cardinal_property(display, "_NET_WORKAREA");
    if (!areas) return std::nullopt;
    const auto desktop = cardinal_property(display, "_NET_CURRENT_DESKTOP");
    // Without a current desktop the first one is taken.
    const std::size_t index = desktop && !desktop->empty() ? static_cast<std::size_t>((*desktop)[0]) : 0;
    if (areas->size() < 4 * (index + 1)) return std::nullopt;
    // Each desktop has four values: x, y, width, height. For desktop 1 they start at index 4; 0,
    // 30, 1920, 1050 there becomes left 0, top 30, right 1920, bottom 1080.
    const long* area = areas->data() + 4 * index;
    return WorkArea{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[0] + area[2]),
                    static_cast<int>(area[1] + area[3])};
}

bool has_randr_monitors(Display* display) {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor)) {
        return false;
    }
    // XRRGetMonitors needs version 1.5: 1.4 is refused, 1.5 and 2.0 are accepted.
    return major > monitors_major_version || (major == monitors_major_version && minor >= monitors_minor_version);
}

std::vector<WorkArea> monitor_areas(Display* display) {
    std::vector<WorkArea> areas;
    if (has_randr_monitors(display)) {
        int count = 0;
        // True asks for active monitors only.
        XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
        for (int i = 0; i < count; ++i) {
            const auto& monitor = monitors[i];
            areas.push_back({monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height});
        }
        if (monitors != nullptr) XRRFreeMonitors(monitors);
    }
    // Covers both a server without monitor support and one that lists none, so the result is never
    // empty.
    if (areas.empty()) {
        const int screen = DefaultScreen(display);
        areas.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
    }
    return areas;
}

}  // namespace

WorkArea cut_to_work_area(const WorkArea& monitor, const WorkArea& work_area) {
    const WorkArea cut{std::max(monitor.left, work_area.left), std::max(monitor.top, work_area.top),
                       std::min(monitor.right, work_area.right), std::min(monitor.bottom, work_area.bottom)};
    // The work area spans the whole desktop, so a monitor from 1920 to 3840 cut to one of 0 to
    // 3840 with top 30 loses only its top 30 rows. A work area ending at 1920 gives right 1920 and
    // left 1920, which is empty, so the monitor stays whole.
    if (cut.right <= cut.left || cut.bottom <= cut.top) return monitor;
    return cut;
}

std::vector<WorkArea> X11Monitors::work_areas() {
    // Both reads happen under one hold of the lock, so no other thread's requests on this
    // connection come between them.
    return connection_.with_display([](Display* display) {
        std::vector<WorkArea> areas = monitor_areas(display);
        if (const auto work_area = current_desktop_work_area(display)) {
            for (auto& area : areas) area = cut_to_work_area(area, *work_area);
        }
        return areas;
    });
}

}  // namespace corvalo::x11
