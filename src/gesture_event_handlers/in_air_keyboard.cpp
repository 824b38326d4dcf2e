#include "gesture_event_handlers/in_air_keyboard.hpp"

#include <algorithm>

#include "core/errors.hpp"
#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "gesture_event_handlers/in_air_keyboard_file.hpp"
#include "platform/platform.hpp"
#include "tools/config_settings.hpp"
#include "tools/json_editors/in_air_keyboard_editor.hpp"
#include "tools/letter_case.hpp"
#include "tools/view.hpp"

namespace corvalo {
namespace {

constexpr const char* overlay_name = "in_air_keyboard_element";
const std::vector<std::string> keyboard_roles = {"dom_hand", "off_hand"};

Json names_of(const ButtonSet& buttons) {
    Json names = Json::array();
    for (const auto& button : buttons) names.push_back(button->name);
    return names;
}

}  // namespace

// The steps of the body build on one another: update_buttons needs the layouts and keys already
// read, _click_gesture needs the underscore in front of gesture_type, and initialise_hands takes
// its entries from gestures. get_frame_size gives the height first, so its second value is the
// width.
InAirKeyboard::InAirKeyboard(View& view, std::shared_ptr<Keyboard> keyboard, WebBrowser& browser,
                             std::ostream& diagnostics)
    : view(view),
      kb(std::move(keyboard)),
      _browser(browser),
      _diagnostics(diagnostics),
      _frame_width(view.get_frame_size().second),
      _frame_height(view.get_frame_size().first),
      single_tap_min(config_real("events/keyboard/single_tap_min_bound")),
      single_tap_max(config_real("events/keyboard/single_tap_max_bound")),
      hold_min_duration(config_real("events/keyboard/hold_press_min_duration")) {
    initialise_keyboard();
    // The lambdas index args without a check, relying on the file reader having matched the
    // argument array to the action. A name added here needs an entry in the reader's
    // action_arguments table too, or the file that uses it is refused.
    actions = {
        {"link", [this](const Json& args) { open_link(args[0]); }},
        {"speech_to_text", [this](const Json&) { speech_to_text(); }},
        {"press_special", [this](const Json& args) { press_special_key(args[0]); }},
        {"toggle_caps_lock", [this](const Json&) { toggle_caps_lock(); }},
        {"switch_layout", [this](const Json& args) { switch_keyboard_layout(args[0]); }},
        {"press_special_combination",
         [this](const Json& args) { press_special_key_combination(args[0].get<std::vector<std::string>>()); }},
    };
    gestures = config_texts("events/keyboard/gestures");
    gesture_type = config_text("events/keyboard/gesture_type");
    gesture_type.insert(gesture_type.begin(), '_');
    for (const auto& landmark : config_texts("events/keyboard/landmarks")) {
        const auto gesture = _click_gesture(landmark);
        if (std::ranges::find(gestures, gesture) == gestures.end()) {
            throw located(RuntimeError("events/keyboard/landmarks: the click gesture \"" + gesture + "\" of \"" +
                                       landmark + "\" is not one of events/keyboard/gestures"),
                          ConfigEditor::FILE_NAME, "events/keyboard/landmarks");
        }
    }
    initialise_hands();
    update_buttons(current_keyboard_layout);
}

void InAirKeyboard::initialise_keyboard() {
    auto file = read_in_air_keyboard_file();
    keyboard_layouts = std::move(file.layouts);
    holdable_special_keys = std::move(file.holdable_special_keys);
    current_keyboard_layout = keyboard_layouts.at(file.first_layout);
    all_keys = std::move(file.keys);
}

// Gives each role the same gestures in all four maps, so _hand can check one map and the others
// can then be read with at(). A null last_key means that no key has been aimed at yet.
void InAirKeyboard::initialise_hands() {
    hands.clear();
    for (const auto& role : keyboard_roles) {
        auto& hand = hands[role];
        for (const auto& gesture : gestures) {
            hand.counter[gesture] = 0;
            hand.key_activate[gesture] = false;
            hand.time_held[gesture] = 0.0;
            hand.last_key[gesture] = nullptr;
        }
    }
}

// Replaces the last four characters with gesture_type: if that is "_click", "index_tip" becomes
// "index_click". A name of four characters or fewer leaves gesture_type alone.
std::string InAirKeyboard::_click_gesture(const std::string& landmark_name) const {
    constexpr std::size_t suffix_length = 4;  // "_tip"
    const auto stem = landmark_name.size() > suffix_length ? landmark_name.substr(0, landmark_name.size() - suffix_length)
                                                           : std::string();
    return stem + gesture_type;
}

// Builds into locals and stores them at the end, so an unknown key name throws with the old keys
// and overlay still in place.
void InAirKeyboard::update_buttons(const std::vector<std::string>& layout) {
    ButtonIndex keys;
    for (const auto& name : layout) keys.add(_make_button(name));
    keys.sort();
    Json overlay = Json::object();
    for (const auto& centre : keys.drawing_order) {
        const Button& button = *keys.buttons.at(centre);
        overlay[button.name] = {{"text", button.text},     {"x", button.x},
                                {"y", button.y},           {"width", button.width},
                                {"height", button.height}, {"bg_colour", button.bg_colour}};
    }
    _keys = std::move(keys);
    _buttons_overlay = std::move(overlay);
}

ButtonPtr InAirKeyboard::_make_button(const std::string& name) const {
    const auto found = all_keys.find(name);
    if (found == all_keys.end()) {
        throw located(RuntimeError("key \"" + name + "\" is not in keys"), InAirKeyboardEditor::FILE_NAME, "keys");
    }
    const KeyDetails& details = found->second;
    // Caps lock changes the text but not the name: "a" is typed as "A" yet still highlighted as
    // "a". A key with an action keeps its name as text, which is what check_clicks looks up in
    // holdable_special_keys.
    const std::string text = _caps_lock && !details.action ? upper_case(name) : name;
    return std::make_shared<const Button>(name, text, details.x, details.y, details.width, details.height,
                                          details.bg_colour, details.action);
}

const KeyDetails& InAirKeyboard::get_key_details(const Button& button) const {
    auto found = all_keys.find(button.text);
    if (found == all_keys.end()) found = all_keys.find(lower_case(button.text));
    if (found == all_keys.end()) throw RuntimeError("Unknown Key Text: " + button.text);
    return found->second;
}

void InAirKeyboard::open_link(const std::string& link) {
    try {
        _browser.open_web_address(link);
    } catch (const ValueError& refusal) {
        _diagnostics << "InAirKeyboard: " << refusal.what() << '\n';
    } catch (const RuntimeError& failure) {
        _diagnostics << "InAirKeyboard: the link was not opened: " << failure.what() << '\n';
    }
}

// The running and paused flags go from false, false to true, false, then alternate between true,
// true and true, false. The last branch therefore runs once, and _show reports listening for true,
// false alone.
void InAirKeyboard::speech_to_text() {
    if (_ask_vona_is_running && !_ask_vona_is_paused) {
        _ask_vona_is_paused = true;
    } else if (_ask_vona_is_paused) {
        _ask_vona_is_paused = false;
    } else {
        _ask_vona_is_running = true;
    }
}

void InAirKeyboard::press_special_key(const std::string& key) {
    const auto special = special_key_from_name(key);
    if (!special) throw RuntimeError("Special key not defined: " + key);
    kb->press(*special);
}

void InAirKeyboard::toggle_caps_lock() {
    _caps_lock = !_caps_lock;
    update_buttons(current_keyboard_layout);
}

// The current layout is stored after update_buttons succeeds, so a failure leaves it matching the
// shown keys, from which toggle_caps_lock rebuilds.
void InAirKeyboard::switch_keyboard_layout(const std::string& layout) {
    const auto found = keyboard_layouts.find(layout);
    if (found == keyboard_layouts.end()) throw RuntimeError("Unknown keyboard layout");
    update_buttons(found->second);
    current_keyboard_layout = found->second;
}

void InAirKeyboard::press_special_key_combination(const std::vector<std::string>& keys) {
    kb->key_combination(get_special_keys(keys));
}

InAirKeyboard::HandState& InAirKeyboard::_hand(const std::string& hand, const std::string& gesture) {
    const auto found = hands.find(hand);
    if (found == hands.end()) throw RuntimeError("InAirKeyboard: unknown hand \"" + hand + "\"");
    if (!found->second.key_activate.contains(gesture)) {
        throw RuntimeError("InAirKeyboard: \"" + gesture + "\" is not one of events/keyboard/gestures");
    }
    return found->second;
}

// With a tap maximum of 0.3, a click first reported at 0.2 is accepted and its later reports of
// 0.5 or 1.0 still update the time, while one first reported at 0.5 changes nothing.
void InAirKeyboard::click(const std::string& hand, const std::string& gesture, double time_held) {
    auto& state = _hand(hand, gesture);
    // A click first seen past the tap window began while the keyboard was away.
    if (!state.key_activate[gesture] && time_held > single_tap_max) return;
    state.key_activate[gesture] = true;
    state.time_held[gesture] = time_held;
}

void InAirKeyboard::release(const std::string& hand, const std::string& gesture) {
    auto& state = _hand(hand, gesture);
    state.key_activate[gesture] = false;
    state.time_held[gesture] = std::nullopt;
}

// Scales the landmark by the frame size, so an x of 0.5 in a frame 640 pixels wide is 320. The key
// is the one find picks by its centre and may not contain the point, so the caller must test the
// boundary.
std::pair<PixelPosition, ButtonPtr> InAirKeyboard::get_closest_key(const ActiveLandmark& landmark) const {
    const PixelPosition position{landmark.x * _frame_width, landmark.y * _frame_height};
    return {position, _keys.find(position)};
}

// While a gesture is inactive, the key under the fingertip becomes last_key and the tap counter is
// reset. Once it is active last_key stays fixed, so a finger that drifts onto a neighbouring key
// during the click still types the one it aimed at.
void InAirKeyboard::key_selection(const ActiveLandmarks& landmarks) {
    ButtonSet hovered_keys;
    ButtonSet pressed_keys;
    ButtonSet keys_to_click;
    for (const auto& [role, fingertips] : landmarks) {
        for (const auto& fingertip : fingertips) {
            const auto [position, button] = get_closest_key(fingertip);
            if (button == nullptr || !check_if_inside_button_boundary(position, *button)) continue;
            const auto gesture = _click_gesture(fingertip.name);
            auto& hand = _hand(role, gesture);
            hovered_keys.insert(button);
            if (hand.key_activate.at(gesture)) {
                check_clicks(hand, gesture, button, pressed_keys, keys_to_click);
            } else {
                hand.last_key[gesture] = button;
                hand.counter[gesture] = 0;
            }
        }
    }
    // Drawing comes before the clicks because an action may replace the keys, and the hovered and
    // clicked names must match the buttons sent with them. A switched layout appears at the next
    // call.
    _show(hovered_keys, pressed_keys);
    click_buttons(keys_to_click);
}

// With tap bounds of 0.1 and 0.3 and a hold minimum of 0.8, a time of 0.05 or 0.5 does nothing,
// 0.1 types the key, 0.2 in the same click just highlights it, and from 0.8 on a repeatable key is
// typed again in each frame. If the ranges overlap, the tap wins.
void InAirKeyboard::check_clicks(HandState& hand, const std::string& gesture, const ButtonPtr& button,
                                 ButtonSet& pressed_keys, ButtonSet& keys_to_click) const {
    const auto time_held = hand.time_held.at(gesture);
    if (!time_held) return;
    const double t = *time_held;
    const bool single_tap = single_tap_min <= t && t <= single_tap_max;
    if (!single_tap && t < hold_min_duration) return;
    const auto& last_key = hand.last_key.at(gesture);
    if (last_key == nullptr) return;
    if (single_tap) {
        // The counter is reset once the gesture is inactive over a key, so a tap types once
        // however many frames it spans.
        if (++hand.counter[gesture] == 1) keys_to_click.insert(last_key);
        pressed_keys.insert(last_key);
    } else if (!button->action || holdable_special_keys.contains(button->text)) {
        keys_to_click.insert(last_key);
        pressed_keys.insert(last_key);
    }
}

// The set shares ownership of its buttons, so an action that rebuilds the layout cannot destroy
// the button or arguments it is running with. The order is that of the pointers, not of the
// layout.
void InAirKeyboard::click_buttons(const ButtonSet& buttons) {
    for (const auto& button : buttons) {
        if (button->action) {
            actions.at(button->action->name)(button->action->arguments);
        } else {
            kb->press(key_value_of_text(button->text));
        }
    }
}

void InAirKeyboard::_show(const ButtonSet& hovered_keys, const ButtonSet& clicked_keys) {
    view.update_display_element(overlay_name, {{"buttons", _buttons_overlay},
                                               {"hovered_keys", names_of(hovered_keys)},
                                               {"clicked_keys", names_of(clicked_keys)},
                                               {"ask_vona", _ask_vona_is_running && !_ask_vona_is_paused}});
}

// The layout, caps lock and listening flags stay as they were, so the next key_selection draws the
// same keyboard again.
void InAirKeyboard::clear_keyboard_keys() {
    view.update_display_element(overlay_name, {{"buttons", Json::object()},
                                               {"hovered_keys", Json::array()},
                                               {"clicked_keys", Json::array()},
                                               {"ask_vona", false}});
    initialise_hands();
}

// The static table holds no keyboard itself; each trigger captures the shared pointer and so keeps
// the keyboard alive.
TriggerFunction _get_in_air_keyboard_func(GestureEventHandlers& handlers, const std::string& function_name) {
    static const HandlerFunctions<InAirKeyboard> functions = {
        {"click",
         [](std::shared_ptr<InAirKeyboard> keyboard) {
             return trigger_function<std::string, std::string, double>(
                 "InAirKeyboard.click", [keyboard](const std::string& hand, const std::string& gesture,
                                                   double time_held) { keyboard->click(hand, gesture, time_held); });
         }},
        {"release",
         [](std::shared_ptr<InAirKeyboard> keyboard) {
             return trigger_function<std::string, std::string>(
                 "InAirKeyboard.release",
                 [keyboard](const std::string& hand, const std::string& gesture) { keyboard->release(hand, gesture); });
         }},
        {"key_selection",
         [](std::shared_ptr<InAirKeyboard> keyboard) {
             return trigger_function<ActiveLandmarks>(
                 "InAirKeyboard.key_selection",
                 [keyboard](const ActiveLandmarks& landmarks) { keyboard->key_selection(landmarks); });
         }},
        {"clear",
         [](std::shared_ptr<InAirKeyboard> keyboard) {
             return trigger_function<>("InAirKeyboard.clear", [keyboard] { keyboard->clear_keyboard_keys(); });
         }},
    };
    auto keyboard = handlers.handler_object<InAirKeyboard>([&] {
        auto shared_keyboard = _check_keyboard_initialized(handlers);
        return std::make_shared<InAirKeyboard>(handlers.view_for("InAirKeyboard"), std::move(shared_keyboard),
                                               handlers.platform_for("InAirKeyboard").web_browser(),
                                               handlers.diagnostics());
    });
    return handler_function(functions, std::move(keyboard), function_name, "InAirKeyboard");
}

}  // namespace corvalo
