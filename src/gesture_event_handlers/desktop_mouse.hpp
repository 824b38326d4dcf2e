#pragma once
// The mouse handlers: DesktopMouse moves the cursor to fractions of the active monitor, AOIMouse
// to camera points mapped through the area of interest; both smooth the cursor in desktop pixels
// and share BaseMouse's relative moves, buttons, scrolling and zooming.

#include <memory>
#include <string>
#include <utility>

#include "core/trigger_function.hpp"
#include "gesture_event_handlers/area_of_interest.hpp"
#include "gesture_event_handlers/monitor_tracker.hpp"
#include "gesture_event_handlers/mouse_controller.hpp"
#include "gesture_event_handlers/smoother.hpp"

namespace corvalo {

class Platform;
class GestureEventHandlers;

class BaseMouse {
public:
    // Acts on the pointer and keyboard of `platform`, which must outlive the object. Reads
    // `handlers/mouse/smoothing` (once for x, once for y) and `handlers/zoom/smoothing`, whole
    // numbers of at least 1 (ValueError naming the path otherwise).
    explicit BaseMouse(Platform& platform);

    // Cursor to the smoothed desktop point, truncated toward zero.
    void move_cursor_pixel(double pixel_x, double pixel_y);
    // Cursor moved by (change_x, change_y) pixels from where it stands, unsmoothed; fractions carry
    // over to the next relative move.
    void move_cursor_relative(double change_x, double change_y);
    void left_click();
    void left_press();
    void left_release();
    void right_click();
    void right_press();
    void right_release();
    // Two complete left clicks.
    void double_click();
    // One vertical wheel input of `speed` notches (x 120 wheel units, truncated toward zero),
    // unsmoothed; nothing for 0.
    void scroll(double speed);
    // The smoothed `speed` scrolled with Ctrl held; Ctrl goes down and up even when nothing is
    // scrolled or the scroll fails.
    void zoom(double speed);

protected:
    std::pair<double, double> _smooth_mouse(double x, double y);

private:
    MouseController _mouse;
    VirtualKeyboard& _keyboard;
    Smoother _mouse_x_smoother;
    Smoother _mouse_y_smoother;
    Smoother _zoom_smoother;
};

class DesktopMouse : public BaseMouse {
public:
    DesktopMouse(Platform& platform, std::shared_ptr<MonitorTracker> monitor_tracker);

    // Cursor to these fractions of the active work area (not clamped), smoothed.
    void move_cursor(double screen_precent_x, double screen_precent_y);

private:
    std::shared_ptr<MonitorTracker> _monitor_tracker;
};

class AOIMouse : public BaseMouse {
public:
    AOIMouse(Platform& platform, std::shared_ptr<AreaOfInterest> aoi);

    // Cursor to the camera point mapped through the area of interest, smoothed.
    void move_cursor(double cam_x, double cam_y);

private:
    std::shared_ptr<AreaOfInterest> _aoi;
};

// "DesktopMouse" and "AOIMouse": the eleven mouse functions of their object ("move_cursor" with two
// reals, "move_cursor_relative" with two reals, "scroll" and "zoom" with one, the seven button
// functions without arguments). The first request makes the object and what it needs.
TriggerFunction _get_desktop_mouse_func(GestureEventHandlers& handlers, const std::string& function_name);
TriggerFunction _get_aoi_mouse_func(GestureEventHandlers& handlers, const std::string& function_name);

}  // namespace corvalo
