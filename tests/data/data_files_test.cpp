// The shipped data folder: every setting the program reads is present with the right kind of value,
// and the other four files have their forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/json_editors/event_editor.hpp"
#include "tools/json_editors/gesture_editor.hpp"
#include "tools/json_editors/in_air_keyboard_editor.hpp"
#include "tools/json_editors/mode_controller_editor.hpp"

namespace corvalo {
namespace {

// Checks the shipped settings, events, modes, gestures and keyboard as data, without building any
// mode. A table of key paths and kinds drives the configuration test in both directions: each
// listed path must hold its kind, and each leaf found by walking the configuration must fall under
// a listed path. The other tests read a file through its editor and check the shape of its members
// and the names it refers to, across files where modes name events. The fixture chooses the
// shipped folder before it resets Config, because the settings are read through that one shared
// instance.
enum class Kind { text, integer, number, integer_or_null, object, number_array, text_array };

// Follows the JSON number types strictly: 5 passes as integer, number and integer_or_null, while
// 5.0 passes only as number. An empty array passes both array kinds, because no element fails the
// test.
bool has_kind(const Json& value, Kind kind) {
    auto all = [&](auto test) {
        // The JSON library iterates a lone value as if it were a single element, so without this
        // check the number 5 would pass as a number_array.
        if (!value.is_array()) return false;
        for (const auto& element : value) {
            if (!test(element)) return false;
        }
        return true;
    };
    switch (kind) {
        case Kind::text: return value.is_string();
        case Kind::integer: return value.is_number_integer();
        case Kind::number: return value.is_number();
        case Kind::integer_or_null: return value.is_number_integer() || value.is_null();
        case Kind::object: return value.is_object();
        case Kind::number_array: return all([](const Json& e) { return e.is_number(); });
        case Kind::text_array: return all([](const Json& e) { return e.is_string(); });
    }
    return false;
}

// The key paths of the members that hold no object.
std::vector<std::string> leaf_paths(const Json& value, const std::string& path) {
    // An empty object counts as a leaf, so an empty group of settings is still reported instead of
    // vanishing. Arrays are leaves as a whole: {"a": {"b": [1, 2], "c": {}}} gives a/b and a/c.
    if (!value.is_object() || value.empty()) return {path};
    std::vector<std::string> paths;
    for (const auto& [key, member] : value.items()) {
        // At the root the path is empty and the key stands alone, which keeps a leading slash out
        // of the paths so that they compare equal to those in the table.
        for (auto& leaf : leaf_paths(member, path.empty() ? key : path + "/" + key)) paths.push_back(std::move(leaf));
    }
    return paths;
}

class ShippedDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        use_data_folder(testing::shipped_data_folder());
        Config::_reset();
    }
    // Resets the shared instance again so that settings read here do not carry over into a later
    // test.
    void TearDown() override { Config::_reset(); }
};

TEST_F(ShippedDataFolder, ConfigHoldsEveryKeyPathTheProgramReads) {
    // An entry of kind object also vouches for everything beneath it in the converse check below,
    // so a new member under modules/head passes there without a row of its own. A setting outside
    // such an entry needs its own row.
    const std::vector<std::pair<std::string, Kind>> table = {
        {"general/view/window_name", Kind::text},
        {"general/camera/camera_w", Kind::integer},
        {"general/camera/camera_h", Kind::integer},
        {"modules/hand/min_detection_confidence", Kind::number},
        {"modules/hand/min_tracking_confidence", Kind::number},
        {"modules/hand/max_num_hands", Kind::integer},
        {"modules/hand/gestures_max_pos_queue", Kind::integer_or_null},
        {"modules/hand/position_pinch_sensitivity", Kind::number},
        {"modules/hand/position_scissor_sensitivity", Kind::number},
        {"modules/hand/position_threshold_distance", Kind::number},
        {"modules/head", Kind::object},
        {"modules/head/smiling", Kind::number},
        {"modules/head/open_mouth", Kind::number},
        {"modules/head/fish_face", Kind::number},
        {"modules/head/raise_eyebrow", Kind::number},
        {"modules/head/eyes_close", Kind::number},
        {"modules/head/turn_left", Kind::number},
        {"modules/head/turn_right", Kind::number},
        {"modules/head/gestures_max_pos_queue", Kind::integer_or_null},
        {"modules/exercise/mode", Kind::text},
        {"modules/exercise/gestures_max_pos_queue", Kind::integer_or_null},
        {"handlers/aoi/spacing_levels", Kind::number_array},
        {"handlers/mouse/smoothing", Kind::integer},
        {"handlers/zoom/smoothing", Kind::integer},
        {"handlers/finger/radius", Kind::integer},
        {"handlers/mouse/sensitivity", Kind::number},
        {"events/click_press/frames_for_press", Kind::integer},
        {"events/idle_state_change/frames_for_switch", Kind::integer},
        {"events/keyboard/gestures", Kind::text_array},
        {"events/keyboard/gesture_type", Kind::text},
        {"events/keyboard/landmarks", Kind::text_array},
        {"events/keyboard/single_tap_min_bound", Kind::number},
        {"events/keyboard/single_tap_max_bound", Kind::number},
        {"events/keyboard/hold_press_min_duration", Kind::number},
        {"events/mouth_events/frames_for_press", Kind::integer},
        {"events/mouth_events/trigger_count", Kind::integer},
        {"events/nose_tracking/scaling_factor", Kind::number},
        {"events/nose_tracking/nose_box_percentage_size", Kind::number},
        {"events/palm_height_change/levels", Kind::number_array},
        {"events/palm_height_change/frames_for_switch", Kind::integer},
        {"events/scroll/index_middle_distance_threshold", Kind::number},
        {"events/scroll/frames_for_switch", Kind::integer},
        {"body_gestures/extremity_triggers", Kind::object},
        {"body_gestures/exercises/equipment", Kind::object},
        {"body_gestures/exercises/no_equipment", Kind::object},
    };
    Config& config = Config::getinstance();
    for (const auto& [path, kind] : table) {
        EXPECT_TRUE(has_kind(config.get_data(path), kind)) << path;
    }
    // The converse: no setting lies outside what the program reads.
    const auto read = [&](const std::string& path) {
        return std::ranges::any_of(table, [&](const auto& entry) {
            // The slash is part of the prefix so that only true descendants match: modules/head
            // covers modules/head/smiling but would not cover modules/headset.
            return path == entry.first || path.starts_with(entry.first + "/");
        });
    };
    for (const auto& path : leaf_paths(config.get_editor().get_all_data(), "")) EXPECT_TRUE(read(path)) << path << " is read by nothing";
    auto& editor = config.get_editor();
    // The trigger names are data, not fixed paths, so they are taken from the editor and each
    // one's members are checked here instead of in the table.
    for (const auto& name : editor.get_activated_gesture_names("extremity_triggers")) {
        const std::string base = "body_gestures/extremity_triggers/" + name;
        EXPECT_TRUE(config.get_data(base + "/landmark").is_string()) << base;
        const Json& point = config.get_data(base + "/coordinates");
        // The size is tested before the elements are indexed, since indexing a constant array past
        // its end is undefined. [1, 2] passes, while [1, 2.5] and [1, 2, 3] fail.
        EXPECT_TRUE(point.is_array() && point.size() == 2 && has_kind(point, Kind::number_array) &&
                    point[0].is_number_integer() && point[1].is_number_integer())
            << base;
    }
    // For the exercises only the lookup itself is tested: it must get through the shipped groups
    // without throwing.
    EXPECT_NO_THROW(editor.get_activated_gesture_names("exercises"));
}

// A definition lacking one of the members makes at() throw, which fails the test just as a wrong
// kind does.
TEST_F(ShippedDataFolder, EventsHaveTheirFourMembers) {
    EventEditor events;
    // Stops here on an empty file, because the loop below would otherwise check nothing and pass.
    ASSERT_FALSE(events.get_all_data().empty());
    const std::set<std::string> roles = {"hand", "dom_hand", "off_hand", "head", "body"};
    const std::set<std::string> bodyparts = {"Left", "Right", "head", "body"};
    for (const auto& [name, definition] : events.get_all_data().items()) {
        EXPECT_TRUE(definition.at("type").is_string()) << name;
        EXPECT_TRUE(definition.at("args").is_object()) << name;
        // The keys are body part names and the values are roles, two separate vocabularies: "Left"
        // is valid only as a key and "dom_hand" only as a value.
        for (const auto& [bodypart, role] : definition.at("bodypart_names_to_type").items()) {
            EXPECT_TRUE(bodyparts.count(bodypart)) << name << ": " << bodypart;
            EXPECT_TRUE(roles.count(role.get<std::string>())) << name << ": " << role;
        }
        for (const auto& [trigger, pair] : definition.at("triggers").items()) {
            EXPECT_TRUE(pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
                << name << "/" << trigger;
        }
    }
}

// Follows every mode name and event name to its definition: the default mode, both sides of
// iteration_order, the events listed by each mode, and the targets of ModeChange triggers.
TEST_F(ShippedDataFolder, ModesNameDefinedEventsAndModes) {
    ModeControllerEditor modes;
    EventEditor events;
    const Json& table = modes.get_data("modes");
    EXPECT_TRUE(table.contains(modes.get_data("default").get<std::string>()));
    for (const auto& [mode, next] : modes.get_data("iteration_order").items()) {
        EXPECT_TRUE(table.contains(mode)) << mode;
        EXPECT_TRUE(table.contains(next.get<std::string>())) << next;
    }
    for (const auto& [mode, names] : table.items()) {
        for (const auto& name : names) EXPECT_TRUE(events.get_all_data().contains(name)) << mode << ": " << name;
    }
    for (const auto& [name, definition] : events.get_all_data().items()) {
        for (const auto& [trigger, pair] : definition.at("triggers").items()) {
            // The second element is a mode name only for this handler, so other triggers are
            // passed over.
            if (pair[0] == "ModeChange") {
                EXPECT_TRUE(table.contains(pair[1].get<std::string>())) << name;
            }
        }
    }
}

TEST_F(ShippedDataFolder, GesturesAndKeyboardLoad) {
    GestureEditor gestures;
    const auto definitions = gestures.get_all_data();
    for (const auto& [module, ignored] : definitions) {
        EXPECT_TRUE(module == "hand" || module == "head" || module == "body") << module;
    }
    InAirKeyboardEditor keyboard;
    const Json& keys = keyboard.get_data("keys");
    const Json& layouts = keyboard.get_data("layouts");
    // Without any layout the loop over layouts would pass without checking a key.
    ASSERT_FALSE(layouts.empty());
    for (const auto& [layout, names] : layouts.items()) {
        for (const auto& name : names) EXPECT_TRUE(keys.contains(name)) << layout << ": " << name;
    }
    for (const auto& [name, key] : keys.items()) {
        EXPECT_TRUE(key.at("x").is_number_integer() && key.at("y").is_number_integer()) << name;
        for (const char* size : {"width", "height"}) {
            // Both sizes must be present, since at() throws on a missing one. Each is either a
            // whole number or the word "default"; the position has no such fallback.
            EXPECT_TRUE(key.at(size).is_number_integer() || key.at(size) == "default") << name;
        }
    }
}

}  // namespace
}  // namespace corvalo
