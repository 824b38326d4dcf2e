/*
 * Reads the keyboard file into layouts, keys and repeatable key names, and refuses it at the first
 * entry that does not fit, with the path of that entry in the error. Layouts are read first,
 * because a key's action may name one, then the defaults, which keys may refer to, then each key
 * that a layout uses. The keyboard later runs actions and indexes their arguments without checking
 * again, so it depends on the checks made here. The same lookup of key names serves both the check
 * of a key combination and its pressing.
 */
#include "gesture_event_handlers/in_air_keyboard_file.hpp"

#include <functional>

#include "core/errors.hpp"
#include "platform/special_key.hpp"
#include "tools/json_editors/in_air_keyboard_editor.hpp"
#include "tools/keyword_arguments.hpp"

namespace corvalo {
namespace {

constexpr const char* FILE_NAME = InAirKeyboardEditor::FILE_NAME;
using Layouts = std::map<std::string, std::vector<std::string>>;

[[noreturn]] void refuse(const std::string& key_path, const std::string& message) {
    throw located(RuntimeError(message), FILE_NAME, key_path);
}

// The explicit return type matters: a deduced one would drop the reference and make the lambda
// return a copy of the member.
const Json& member(const Json& object, const std::string& name, const std::string& key_path) {
    return located_in(FILE_NAME, key_path, [&]() -> const Json& { return require_member(object, name, key_path); });
}

// The test is on the JSON type, so 10 passes while 10.5, 10.0 and "10" are refused.
int whole_number(const Json& value, const std::string& key_path, const std::string& what) {
    if (!value.is_number_integer()) refuse(key_path, what + " must be a whole number, not " + excerpt(value));
    return value.get<int>();
}

bool is_colour(const Json& value) { return shape::numbers(3).accepts(value); }

struct Defaults {
    int width;
    int height;
    Json bg_colour;
};

Defaults read_defaults(const Json& settings) {
    const std::string path = "default_settings";
    require_object(settings, path);
    // Builds both the lookup and the error path from the one name, as in
    // default_settings/default_key_width.
    const auto number = [&](const std::string& name) {
        return whole_number(member(settings, name, path), path + "/" + name, name);
    };
    Defaults defaults{number("default_key_width"), number("default_key_height"),
                      member(settings, "default_key_bg_colour", path)};
    if (!is_colour(defaults.bg_colour)) {
        refuse(path + "/default_key_bg_colour", "default_key_bg_colour must be three numbers");
    }
    return defaults;
}

// What an action takes: the shape of its argument array, and a check of what the arguments name.
struct ActionArguments {
    ValueShape shape;
    // Throws without a location; read_action runs it inside located_in, which adds the file and
    // the key's path.
    std::function<void(const Json& arguments, const Layouts& layouts)> check_targets;
};

// The names must match the actions map of InAirKeyboard, which looks them up with at() when a key
// is clicked. An action without arguments still needs an empty array, as in ["toggle_caps_lock",
// []].
const std::map<std::string, ActionArguments>& action_arguments() {
    static const std::map<std::string, ActionArguments> table = [] {
        const auto one_text = shape::tuple_of({shape::text()});
        const auto nothing = shape::tuple_of({});
        const auto no_targets = [](const Json&, const Layouts&) {};
        return std::map<std::string, ActionArguments>{
            {"link", {one_text, no_targets}},
            {"speech_to_text", {nothing, no_targets}},
            {"press_special", {one_text,
                               [](const Json& arguments, const Layouts&) {
                                   const auto name = arguments[0].get<std::string>();
                                   if (!special_key_from_name(name)) throw RuntimeError("Special key not defined: " + name);
                               }}},
            {"toggle_caps_lock", {nothing, no_targets}},
            {"switch_layout", {one_text,
                               [](const Json& arguments, const Layouts& layouts) {
                                   const auto name = arguments[0].get<std::string>();
                                   if (!layouts.contains(name)) throw RuntimeError("Unknown keyboard layout: " + name);
                               }}},
            {"press_special_combination",
             {shape::tuple_of({shape::texts()}),
              [](const Json& arguments, const Layouts&) {
                  // Called for its exception alone; the values are worked out again when the key
                  // is clicked.
                  get_special_keys(arguments[0].get<std::vector<std::string>>());
              }}},
        };
    }();
    return table;
}

// A missing or null action means that the key types itself. Otherwise the value must have exactly
// two elements, such as ["switch_layout", ["symbols"]], and each later check relies on the ones
// before it.
std::optional<KeyAction> read_action(const std::string& name, const Json& key_details, const Layouts& layouts) {
    const auto found = key_details.find("action");
    if (found == key_details.end() || found->is_null()) return std::nullopt;
    const std::string path = "keys/" + name + "/action";
    const Json& action = *found;
    if (!action.is_array() || action.size() != 2 || !action[0].is_string()) {
        refuse(path, "key \"" + name + "\" needs an action of [action name, [arguments]], not " + excerpt(action));
    }
    const auto known = action_arguments().find(action[0].get<std::string>());
    if (known == action_arguments().end()) refuse(path, "key \"" + name + "\" has the unknown action " + excerpt(action[0]));
    const std::string& action_name = known->first;
    const ActionArguments& arguments = known->second;
    // The shape must be accepted before check_targets runs, because the target checks read
    // arguments[0] as a given type without testing it.
    if (!arguments.shape.accepts(action[1])) {
        refuse(path, "key \"" + name + "\" needs the arguments of " + action_name + " as " +
                         arguments.shape.description + ", not " + excerpt(action[1]));
    }
    located_in(FILE_NAME, path, [&] { arguments.check_targets(action[1], layouts); });
    return KeyAction{action_name, action[1]};
}

// A size member: a whole number, or exactly "default" for the default size.
int key_size(const Json& key_details, const char* member_name, int default_size, const std::string& path,
             const char* error) {
    // Leaving the member out does not select the default: 60 gives 60 and "default" gives
    // default_size, while a missing member, 60.5 or "60" is refused.
    const auto found = key_details.find(member_name);
    if (found != key_details.end() && found->is_number_integer()) return found->get<int>();
    if (found == key_details.end() || *found != "default") refuse(path + "/" + member_name, error);
    return default_size;
}

Json key_background_colour(const Json& key_details, const Defaults& defaults, const std::string& name,
                           const std::string& path) {
    const auto found = key_details.find("bg_colour");
    // A missing colour becomes a null value, which is_colour rejects, so it ends in the same error
    // as a malformed one. The end() test must come first, since found cannot be read when the
    // member is missing.
    const Json colour = found == key_details.end() ? Json() : *found == "default" ? defaults.bg_colour : *found;
    if (!is_colour(colour)) refuse(path + "/bg_colour", "key \"" + name + "\" needs bg_colour of three numbers or \"default\"");
    return colour;
}

KeyDetails read_key(const std::string& name, const Json& key_details, const Defaults& defaults, const Layouts& layouts) {
    const std::string path = "keys/" + name;
    if (!key_details.is_object()) refuse(path, "key \"" + name + "\" must be an object of key details");
    // The action is read first because it decides whether the name has to be typeable: a key with
    // an action may have a long name, one without may not.
    auto action = read_action(name, key_details, layouts);
    // A key that types itself must be one character.
    if (!action) located_in(FILE_NAME, path, [&] { key_value_of_text(name); });
    const int width = key_size(key_details, "width", defaults.width, path, "Unknown key width");
    const int height = key_size(key_details, "height", defaults.height, path, "Unknown key height");
    Json colour = key_background_colour(key_details, defaults, name, path);
    const int x = whole_number(member(key_details, "x", path), path + "/x", "x of " + name);
    const int y = whole_number(member(key_details, "y", path), path + "/y", "y of " + name);
    return {x, y, width, height, std::move(colour), std::move(action)};
}

// An object without layouts is refused because read_file takes its first entry as the starting
// layout.
Layouts read_layouts(const Json& layouts) {
    Layouts result;
    for (const auto& [name, layout] : require_object(layouts, "layouts").items()) {
        if (!shape::texts().accepts(layout)) refuse("layouts/" + name, "layout \"" + name + "\" must be an array of key names");
        result[name] = layout.get<std::vector<std::string>>();
    }
    if (result.empty()) refuse("layouts", "layouts holds no layout");
    return result;
}

InAirKeyboardFile read_file() {
    InAirKeyboardEditor editor;
    const Json& default_settings = editor.get_data("default_settings");
    const Json& layouts = editor.get_data("layouts");
    const Json& holdable = editor.get_data("holdable_special_keys");
    const Json& keys = require_object(editor.get_data("keys"), "keys");
    InAirKeyboardFile file;
    file.layouts = read_layouts(layouts);
    // Taken from the JSON object, since file.layouts is a map sorted by name and its first entry
    // could be another layout. read_layouts has already ensured that there is one.
    file.first_layout = layouts.begin().key();
    if (!shape::texts().accepts(holdable)) {
        refuse("holdable_special_keys", "holdable_special_keys must be an array of key names");
    }
    // Reading into a set drops repeated names. They are compared with a key's text, which for a
    // key with an action is its name.
    file.holdable_special_keys = holdable.get<std::set<std::string>>();
    const Defaults defaults = read_defaults(default_settings);
    // A key used by several layouts is read once, at its first use. An entry of keys that no
    // layout names is neither checked nor kept. Every layout is walked, not just the first, so
    // switching layouts later finds all its keys.
    for (const auto& entry : layouts.items()) {
        const std::string& layout = entry.key();
        for (const auto& name : file.layouts.at(layout)) {
            if (file.keys.contains(name)) continue;
            const auto details = keys.find(name);
            if (details == keys.end()) {
                refuse("layouts/" + layout, "key \"" + name + "\" is in layout \"" + layout + "\" but not in keys");
            }
            file.keys.emplace(name, read_key(name, *details, defaults, file.layouts));
        }
    }
    return file;
}

}  // namespace

InAirKeyboardFile read_in_air_keyboard_file() { return located_in(FILE_NAME, "", read_file); }

// A special key name is tried before the single character reading, so it wins if a name could be
// both. The values keep the order and repeats of the names, and an empty list gives an empty
// result.
std::vector<KeyValue> get_special_keys(const std::vector<std::string>& keys) {
    std::vector<KeyValue> values;
    for (const auto& name : keys) {
        if (const auto special = special_key_from_name(name)) {
            values.emplace_back(*special);
        } else {
            // The ValueError speaks of the text, so it is replaced by a RuntimeError that names
            // the key, the kind of error callers get for an unknown special key as well.
            try {
                values.push_back(key_value_of_text(name));
            } catch (const ValueError&) {
                throw RuntimeError("Key not defined: " + name);
            }
        }
    }
    return values;
}

}  // namespace corvalo
