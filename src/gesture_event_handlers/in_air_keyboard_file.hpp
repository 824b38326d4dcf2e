#pragma once
// in_air_keyboard.json read whole and checked: every layout's keys with their corners, sizes and
// colours, and every action with its arguments and their targets (special-key names, combination
// keys, layout names). A value that a click could trip over later is refused here.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gesture_event_handlers/in_air_keyboard_button.hpp"
#include "gesture_event_handlers/keyboard.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo {

// One key as the file describes it, "default" sizes and colour replaced by the default settings.
struct KeyDetails {
    int x;
    int y;
    int width;
    int height;
    Json bg_colour;
    std::optional<KeyAction> action;
};

struct InAirKeyboardFile {
    // Layout name -> key names, in the file's order of keys.
    std::map<std::string, std::vector<std::string>> layouts;
    // The layout first in file order, shown at start.
    std::string first_layout;
    // The details of every key that a layout names.
    std::map<std::string, KeyDetails> keys;
    std::set<std::string> holdable_special_keys;
};

// Reads in_air_keyboard.json of the data folder. Any fault fails with one of the system's errors,
// located in in_air_keyboard.json at the key path of the value concerned: "Unknown key width" /
// "Unknown key height" for a size that is neither a whole number nor "default", "Special key not
// defined: " + name, "Unknown keyboard layout: " + name and "Key not defined: " + name for targets of
// "press_special", "switch_layout" and "press_special_combination".
InAirKeyboardFile read_in_air_keyboard_file();

// The keys of a combination, in order: each name a special key or one character, else RuntimeError
// "Key not defined: " + name.
std::vector<KeyValue> get_special_keys(const std::vector<std::string>& keys);

}  // namespace corvalo
