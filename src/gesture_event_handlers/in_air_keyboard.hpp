#pragma once
// InAirKeyboard: the keyboard drawn over the camera picture. Fingertips point at its keys, the
// click gestures tap or hold them, and the clicked keys are typed or run their actions.
//
// The keys come from in_air_keyboard.json: layouts of key names, the details of every key (corner,
// size, colour, optional action) and the keys whose actions repeat while held.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/trigger_function.hpp"
#include "gesture_event_handlers/in_air_keyboard_button.hpp"
#include "gesture_event_handlers/in_air_keyboard_file.hpp"
#include "gesture_event_handlers/keyboard.hpp"

namespace corvalo {

class View;
class WebBrowser;
class GestureEventHandlers;

class InAirKeyboard {
public:
    // Reads events/keyboard/single_tap_min_bound, single_tap_max_bound, hold_press_min_duration
    // (numbers), gestures (texts), gesture_type (text) and landmarks (texts; each fingertip's click
    // gesture must be one of gestures, RuntimeError naming it otherwise), then the keyboard file,
    // checked whole (read_in_air_keyboard_file), and builds the first layout. A missing or malformed
    // entry of either file fails naming it, so no click can trip over the file later.
    // Links open through `browser`; refused links are reported on `diagnostics`.
    InAirKeyboard(View& view, std::shared_ptr<Keyboard> keyboard, WebBrowser& browser, std::ostream& diagnostics);

    // The click gesture of `hand` is held, for `time_held` seconds so far. A click first reported
    // past the tap window began while the keyboard was away (before a mode switch) and is ignored
    // until its release. RuntimeError for a role or gesture the keyboard does not know.
    void click(const std::string& hand, const std::string& gesture, double time_held);
    // The click gesture of `hand` ended.
    void release(const std::string& hand, const std::string& gesture);
    // One frame: finds the key under each fingertip, shows the keyboard with its hovered and clicked
    // keys, then types the clicked keys (each once) or runs their actions.
    void key_selection(const ActiveLandmarks& landmarks);
    // Empties the overlay and forgets every hand's click, so a click held while the keyboard was
    // away types nothing when it comes back.
    void clear_keyboard_keys();

    // Rebuilds the keys of `layout` (key names); RuntimeError naming a key that the file does not
    // define. Under caps lock the keys without an action are labelled in upper case.
    void update_buttons(const std::vector<std::string>& layout);

    // The actions.
    // Opens an http:// or https:// address in the default browser; anything else is refused with a
    // diagnostic line.
    void open_link(const std::string& link);
    // Steps the listening flags: running, paused, running, paused...
    void speech_to_text();
    // Types the named special key; RuntimeError naming an unknown name.
    void press_special_key(const std::string& key);
    void toggle_caps_lock();
    // RuntimeError "Unknown keyboard layout" for a name that is not a layout.
    void switch_keyboard_layout(const std::string& layout);
    // Presses the keys together; each name a special key or one character, else RuntimeError
    // "Key not defined: " + name before anything is pressed.
    void press_special_key_combination(const std::vector<std::string>& keys);

    // The details of the key named by the button's text, or else by its text in lower case (a
    // label that caps lock upper-cased); RuntimeError "Unknown Key Text: " + text otherwise.
    const KeyDetails& get_key_details(const Button& button) const;

    // The key under a fingertip: its position in pixels and the key found, or nullptr.
    std::pair<PixelPosition, ButtonPtr> get_closest_key(const ActiveLandmark& landmark) const;

    const ButtonIndex& keys() const { return _keys; }
    bool caps_lock() const { return _caps_lock; }
    bool ask_vona_is_running() const { return _ask_vona_is_running; }
    bool ask_vona_is_paused() const { return _ask_vona_is_paused; }

private:
    struct HandState {
        std::map<std::string, std::int64_t> counter;
        std::map<std::string, bool> key_activate;
        std::map<std::string, std::optional<double>> time_held;
        std::map<std::string, ButtonPtr> last_key;
    };

    void initialise_keyboard();
    void initialise_hands();
    HandState& _hand(const std::string& hand, const std::string& gesture);
    std::string _click_gesture(const std::string& landmark_name) const;
    ButtonPtr _make_button(const std::string& name) const;
    void check_clicks(HandState& hand, const std::string& gesture, const ButtonPtr& button, ButtonSet& pressed_keys,
                      ButtonSet& keys_to_click) const;
    void click_buttons(const ButtonSet& buttons);
    void _show(const ButtonSet& hovered_keys, const ButtonSet& clicked_keys);

    View& view;
    std::shared_ptr<Keyboard> kb;
    WebBrowser& _browser;
    std::ostream& _diagnostics;
    const double _frame_width;
    const double _frame_height;

    double single_tap_min;
    double single_tap_max;
    double hold_min_duration;
    std::vector<std::string> gestures;
    std::string gesture_type;

    bool _caps_lock = false;
    std::map<std::string, std::vector<std::string>> keyboard_layouts;
    std::vector<std::string> current_keyboard_layout;
    std::map<std::string, KeyDetails> all_keys;
    std::set<std::string> holdable_special_keys;
    std::map<std::string, std::function<void(const Json& arguments)>> actions;

    ButtonIndex _keys;
    Json _buttons_overlay;
    std::map<std::string, HandState> hands;
    bool _ask_vona_is_running = false;
    bool _ask_vona_is_paused = false;
};

// "InAirKeyboard": "click", "release", "key_selection" and "clear" (clear_keyboard_keys). The first
// request makes the keyboard, and the shared Keyboard before it when that is absent.
TriggerFunction _get_in_air_keyboard_func(GestureEventHandlers& handlers, const std::string& function_name);

}  // namespace corvalo
