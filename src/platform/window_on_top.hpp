#pragma once
// Keeps a named top-level window above the other windows of the desktop.

#include <string>

namespace corvalo {

class WindowOnTop {
public:
    virtual ~WindowOnTop() = default;
    // Asks the desktop to keep the window titled `window_name` above other windows; a window that
    // does not exist (yet) is ignored.
    virtual void keep_on_top(const std::string& window_name) = 0;
};

}  // namespace corvalo
