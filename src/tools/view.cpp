/*
 * Draws named overlays over video frames and shows them in an OpenCV window. The constructor fills
 * a table of factories; update_display_element builds an overlay from it on first use and keeps it
 * in a second map, which update_display walks for each frame. _window_shown is set by the first
 * frame and not reset, so after _close it is _active that tells poll_window and the destructor to
 * leave the window alone.
 */
#include "tools/view.hpp"

#include <opencv2/highgui.hpp>

#include "core/errors.hpp"
#include "tools/config.hpp"
#include "tools/display_elements/area_of_interest_element.hpp"
#include "tools/display_elements/exercise_display_element.hpp"
#include "tools/display_elements/extremity_circles_element.hpp"
#include "tools/display_elements/face_elements.hpp"
#include "tools/display_elements/in_air_keyboard_element.hpp"

namespace corvalo {

namespace {

constexpr int escape_key = 27;
constexpr int key_poll_ms = 1;

class NoWindowOnTop : public WindowOnTop {
public:
    void keep_on_top(const std::string&) override {}
};

// Ignores the view, so that overlays built without arguments fit the same factory signature as
// those that need the frame size.
template <typename Element>
std::unique_ptr<DisplayElement> make_element(const View&) {
    return std::make_unique<Element>();
}

// A value of another type is refused, not converted: 5 would end the constructor with "must be a
// text, not 5".
std::string read_window_name() {
    const Json& name = Config::getinstance().get_data("general/view/window_name");
    if (!name.is_string()) {
        throw located(TypeError("general/view/window_name must be a text, not " + name.dump()), ConfigEditor::FILE_NAME,
                      "general/view/window_name");
    }
    return name.get<std::string>();
}

}  // namespace

View::View(double height, double width, bool head_screen_top, std::shared_ptr<WindowOnTop> window_on_top)
    : _height(height),
      _width(width),
      _head_screen_top(head_screen_top),
      _window_on_top(window_on_top ? std::move(window_on_top) : std::make_shared<NoWindowOnTop>()),
      _window_name(read_window_name()) {
    // Registering builds no overlay. This one needs a lambda because its constructor takes the
    // frame size.
    _display_element_classes.insert_or_assign("area_of_interest_element", [](const View& view) {
        return std::make_unique<AreaOfInterestElement>(view._height, view._width);
    });
    _display_element_classes.insert_or_assign("extremity_circles_element", make_element<ExtremityCirclesElement>);
    _display_element_classes.insert_or_assign("exercise_display_element", make_element<ExerciseDisplayElement>);
    _display_element_classes.insert_or_assign("facebox_display_element", make_element<FaceBoxElement>);
    _display_element_classes.insert_or_assign("head_pos_display_element", make_element<HeadPosElement>);
    _display_element_classes.insert_or_assign("in_air_keyboard_element", make_element<InAirKeyboardElement>);
    _display_element_classes.insert_or_assign("face_landmark_display_element", make_element<FaceLandMarkElement>);
    _display_element_classes.insert_or_assign("eye_gaze_display_element", make_element<EyeGazeElement>);
}

View::~View() {
    if (_window_shown && _active) _close();
}

void View::update_display_element(const std::string& name, const Json& update_args) {
    const auto registered = _display_element_classes.find(name);
    if (registered == _display_element_classes.end()) {
        throw RuntimeError("Attempt to get an undefined display element :" + name);
    }
    const auto created = _display_element_dict.find(name);
    // The factory runs before the insertion, so one that throws leaves no entry. An overlay whose
    // first update throws is already stored and is still drawn with later frames.
    DisplayElement& element = created != _display_element_dict.end()
                                  ? *created->second
                                  : *_display_element_dict.insert_or_assign(name, registered->second(*this));
    element.update(update_args);
}

void View::update_display(cv::Mat& frame) {
    for (auto& [name, element] : _display_element_dict) element->update_display(frame);
    if (!_window_shown) {
        // Sized to the frame, without the tool bar some window toolkits add.
        cv::namedWindow(_window_name, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
        _window_shown = true;
    }
    // The picture is painted only when window events are handled, which the waitKey call in
    // _poll_events does.
    cv::imshow(_window_name, frame);
    // Once closed there is no window left to keep on top.
    if (!_poll_events()) return;
    if (_head_screen_top) _window_on_top->keep_on_top(_window_name);
}

void View::poll_window() {
    if (_window_shown && _active) _poll_events();
}

bool View::_poll_events() {
    const int key = cv::waitKey(key_poll_ms);
    // Checked after waitKey, which handles the pending window events, so a click on the close
    // button already shows here. The property is below 1 for a hidden window and for one that is
    // gone.
    if (key == escape_key || cv::getWindowProperty(_window_name, cv::WND_PROP_VISIBLE) < 1) {
        _close();
        return false;
    }
    return true;
}

void View::_close() {
    _active = false;
    cv::destroyAllWindows();
}

}  // namespace corvalo
