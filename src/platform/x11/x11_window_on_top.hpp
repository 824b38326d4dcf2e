#pragma once
// Window on top on X11: finds the window by its title (_NET_WM_NAME or WM_NAME) and asks the window
// manager for _NET_WM_STATE_ABOVE; a window not yet mapped gets the state in its property, which the
// window manager reads when it maps the window.

#include <optional>
#include <string>
#include <utility>

#include "platform/window_on_top.hpp"
#include "platform/x11/x11_connection.hpp"

namespace corvalo::x11 {

class X11WindowOnTop : public WindowOnTop {
public:
    explicit X11WindowOnTop(X11Connection& connection) : connection_(connection) {}
    void keep_on_top(const std::string& window_name) override;

private:
    X11Connection& connection_;
    // The X window id last found, under the title it was found by.
    std::optional<std::pair<std::string, unsigned long>> found_;
};

}  // namespace corvalo::x11
