#include "gesture_event_handlers/in_air_keyboard.hpp"

#include <algorithm>
#include <cctype>

#include "core/errors.hpp"
#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "platform/platform.hpp"
#include "tools/config_settings.hpp"
#include "tools/json_editors/in_air_keyboard_editor.hpp"
#include "tools/view.hpp"

namespace corvalo {
namespace {

constexpr const char* overlay_name = "in_air_keyboard_element";
constexpr const char* keyboard_file = "in_air_keyboard.json: ";
const std::vector<std::string> keyboard_roles = {"dom_hand", "off_hand"};

[[noreturn]] void refuse_key(const std::string& name, const std::string& reason) {
    throw RuntimeError(keyboard_file + std::string("key \"") + name + "\" " + reason);
}

const Json& member(const Json& object, const std::string& name, const std::string& where) {
    const auto found = require_object(object, keyboard_file + where).find(name);
    if (found == object.end()) throw RuntimeError(keyboard_file + where + " has no member \"" + name + "\"");
    return *found;
}

int whole_number(const Json& value, const std::string& what) {
    if (!value.is_number_integer()) throw RuntimeError(keyboard_file + what + " must be a whole number");
    return value.get<int>();
}

bool is_colour(const Json& value) { return shape::numbers(3).accepts(value); }

// Upper case for a one-letter ASCII name; other names stay as written.
std::string upper_case(std::string name) {
    if (name.size() == 1) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

Json names_of(const ButtonSet& buttons) {
    Json names = Json::array();
    for (const auto& button : buttons) names.push_back(button->name);
    return names;
}

}  // namespace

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
    located_in(InAirKeyboardEditor::FILE_NAME, "", [this] { initialise_keyboard(); });
    const auto one_text = shape::tuple_of({shape::text()});
    const auto nothing = shape::tuple_of({});
    actions = {
        {"link", {one_text, [this](const Json& args) { open_link(args[0]); }}},
        {"speech_to_text", {nothing, [this](const Json&) { speech_to_text(); }}},
        {"press_special", {one_text, [this](const Json& args) { press_special_key(args[0]); }}},
        {"toggle_caps_lock", {nothing, [this](const Json&) { toggle_caps_lock(); }}},
        {"switch_layout", {one_text, [this](const Json& args) { switch_keyboard_layout(args[0]); }}},
        {"press_special_combination",
         {shape::tuple_of({shape::texts()}),
          [this](const Json& args) { press_special_key_combination(args[0].get<std::vector<std::string>>()); }}},
    };
    gestures = config_texts("events/keyboard/gestures");
    gesture_type = "_" + config_text("events/keyboard/gesture_type");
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
    InAirKeyboardEditor editor;
    const Json& default_settings = editor.get_data("default_settings");
    const Json& layouts = require_object(editor.get_data("layouts"), keyboard_file + std::string("layouts"));
    const Json& holdable = editor.get_data("holdable_special_keys");
    if (!shape::texts().accepts(holdable)) {
        throw RuntimeError(keyboard_file + std::string("holdable_special_keys must be an array of key names"));
    }
    for (const auto& [name, layout] : layouts.items()) {
        if (!shape::texts().accepts(layout)) {
            throw RuntimeError(keyboard_file + std::string("layout \"") + name + "\" must be an array of key names");
        }
        keyboard_layouts[name] = layout.get<std::vector<std::string>>();
    }
    if (keyboard_layouts.empty()) throw RuntimeError(keyboard_file + std::string("layouts holds no layout"));
    holdable_special_keys = holdable.get<std::set<std::string>>();
    current_keyboard_layout = keyboard_layouts.at(layouts.begin().key());
    all_keys = require_object(editor.get_data("keys"), keyboard_file + std::string("keys"));
    default_key_width = whole_number(member(default_settings, "default_key_width", "default_settings"),
                                     "default_settings/default_key_width");
    default_key_height = whole_number(member(default_settings, "default_key_height", "default_settings"),
                                      "default_settings/default_key_height");
    default_key_bg_colour = member(default_settings, "default_key_bg_colour", "default_settings");
    if (!is_colour(default_key_bg_colour)) {
        throw RuntimeError(keyboard_file + std::string("default_settings/default_key_bg_colour must be three numbers"));
    }
}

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

std::string InAirKeyboard::_click_gesture(const std::string& landmark_name) const {
    constexpr std::size_t suffix_length = 4;  // "_tip"
    const auto stem = landmark_name.size() > suffix_length ? landmark_name.substr(0, landmark_name.size() - suffix_length)
                                                           : std::string();
    return stem + gesture_type;
}

void InAirKeyboard::update_buttons(const std::vector<std::string>& layout) {
    ButtonIndex keys;
    for (const auto& name : layout) {
        keys.add(located_in(InAirKeyboardEditor::FILE_NAME, "keys/" + name, [&] { return _make_button(name); }));
    }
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
    const auto details = all_keys.find(name);
    if (details == all_keys.end()) refuse_key(name, "is in a layout but not in keys");
    if (!details->is_object()) refuse_key(name, "must be an object of key details");
    auto action = _key_action(name, *details);
    const auto [width, height] = get_key_width_and_height(*details);
    Json colour = get_key_background_colour(*details);
    if (!is_colour(colour)) refuse_key(name, "needs bg_colour of three numbers or \"default\"");
    std::string text = name;
    if (!action) {
        key_value_of_text(name);  // a key that types itself must be one character
        if (_caps_lock) text = upper_case(name);
    }
    return std::make_shared<const Button>(name, text, whole_number(member(*details, "x", "key " + name), "x of " + name),
                                          whole_number(member(*details, "y", "key " + name), "y of " + name), width,
                                          height, std::move(colour), std::move(action));
}

std::optional<KeyAction> InAirKeyboard::_key_action(const std::string& name, const Json& key_details) const {
    const auto found = key_details.find("action");
    if (found == key_details.end() || found->is_null()) return std::nullopt;
    const Json& action = *found;
    if (!action.is_array() || action.size() != 2 || !action[0].is_string()) {
        refuse_key(name, "needs an action of [action name, [arguments]], not " + excerpt(action));
    }
    const auto known = actions.find(action[0].get<std::string>());
    if (known == actions.end()) refuse_key(name, "has the unknown action " + excerpt(action[0]));
    if (!known->second.arguments.accepts(action[1])) {
        refuse_key(name, "needs the arguments of " + known->first + " as " + known->second.arguments.description +
                             ", not " + excerpt(action[1]));
    }
    return KeyAction{known->first, action[1]};
}

std::pair<int, int> InAirKeyboard::get_key_width_and_height(const Json& key_details) const {
    const auto size = [&](const char* member_name, int default_size, const char* error) {
        const auto found = key_details.find(member_name);
        if (found != key_details.end() && found->is_number_integer()) return found->get<int>();
        if (found == key_details.end() || *found != "default") throw RuntimeError(error);
        return default_size;
    };
    const int width = size("width", default_key_width, "Unknown key width");
    const int height = size("height", default_key_height, "Unknown key height");
    return {width, height};
}

Json InAirKeyboard::get_key_background_colour(const Json& key_details) const {
    const auto found = key_details.find("bg_colour");
    if (found == key_details.end()) return Json();
    return *found == "default" ? default_key_bg_colour : *found;
}

std::vector<KeyValue> InAirKeyboard::get_special_keys(const std::vector<std::string>& keys) const {
    std::vector<KeyValue> values;
    for (const auto& name : keys) {
        if (const auto special = special_key_from_name(name)) {
            values.emplace_back(*special);
        } else {
            try {
                values.push_back(key_value_of_text(name));
            } catch (const ValueError&) {
                throw RuntimeError("Key not defined: " + name);
            }
        }
    }
    return values;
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

std::pair<PixelPosition, ButtonPtr> InAirKeyboard::get_closest_key(const ActiveLandmark& landmark) const {
    const PixelPosition position{landmark.x * _frame_width, landmark.y * _frame_height};
    return {position, _keys.find(position)};
}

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
    _show(hovered_keys, pressed_keys);
    click_buttons(keys_to_click);
}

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
        if (++hand.counter[gesture] == 1) keys_to_click.insert(last_key);
        pressed_keys.insert(last_key);
    } else if (!button->action || holdable_special_keys.contains(button->text)) {
        keys_to_click.insert(last_key);
        pressed_keys.insert(last_key);
    }
}

void InAirKeyboard::click_buttons(const ButtonSet& buttons) {
    for (const auto& button : buttons) {
        if (button->action) {
            actions.at(button->action->name).run(button->action->arguments);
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

void InAirKeyboard::clear_keyboard_keys() {
    view.update_display_element(overlay_name, {{"buttons", Json::object()},
                                               {"hovered_keys", Json::array()},
                                               {"clicked_keys", Json::array()},
                                               {"ask_vona", false}});
    initialise_hands();
}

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
