#pragma once
// View: the video window and the registry of named overlays drawn over each frame.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <opencv2/core.hpp>

#include "core/ordered_map.hpp"
#include "platform/window_on_top.hpp"
#include "tools/display_element.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo {

class View {
public:
    // The frame size (the camera's, real numbers). Reads the window name from
    // `general/view/window_name` (ConfigPathError when missing). Opens no window. Without a
    // `window_on_top`, the always-on-top request does nothing.
    View(double height, double width, bool head_screen_top = true,
         std::shared_ptr<WindowOnTop> window_on_top = nullptr);
    // The two operations the handlers use are virtual, so their tests can record them. A window
    // still open, as after a run ended by an error, goes with the view.
    virtual ~View();

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Creates the overlay registered under `name` on its first use (it goes last in drawing
    // order), then passes `update_args` (a JSON object of keyword values) to its update. An
    // unregistered name throws RuntimeError "Attempt to get an undefined display element :<name>"
    // and creates nothing; the overlay's own errors reach the caller unchanged.
    virtual void update_display_element(const std::string& name, const Json& update_args);
    // Draws every overlay onto `frame` in creation order, shows it, polls the keyboard for 1 ms.
    // Esc or a window no longer visible closes the view and destroys all windows; otherwise, while
    // `head_screen_top` is set, asks for the window to stay on top.
    void update_display(cv::Mat& frame);
    // Keeps the window live while no new frame comes: polls the keyboard for 1 ms, and Esc or a
    // window no longer visible closes the view as in `update_display`. Draws nothing and keeps
    // nothing on top; does nothing before the first frame is shown or once the view is closed.
    void poll_window();
    bool is_closed() const { return !_active; }
    // (height, width) as given to the constructor.
    virtual std::pair<double, double> get_frame_size() const { return {_height, _width}; }
    const std::string& window_name() const { return _window_name; }

    const double _height;
    const double _width;

private:
    using Factory = std::function<std::unique_ptr<DisplayElement>(const View&)>;

    // Polls the keyboard for 1 ms and closes the view on Esc or a window no longer visible; false
    // once closed.
    bool _poll_events();
    void _close();

    bool _head_screen_top;
    std::shared_ptr<WindowOnTop> _window_on_top;
    std::string _window_name;
    OrderedMap<std::string, Factory> _display_element_classes;
    OrderedMap<std::string, std::unique_ptr<DisplayElement>> _display_element_dict;
    bool _active = true;
    bool _window_shown = false;
};

}  // namespace corvalo
