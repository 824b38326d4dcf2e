/*
 * Checks the shared Config instance and the editors built for single data files, each against a
 * small document in a temporary folder. The editors differ in what loading does to arrays: modes
 * turn into sets, while the keyboard file keeps its repeated entries. The gesture editor goes
 * further and turns its document into maps of primitive sets. A file has to be written before its
 * editor is created, as later changes on disk are not seen.
 */
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/event_editor.hpp"
#include "tools/json_editors/gesture_editor.hpp"
#include "tools/json_editors/in_air_keyboard_editor.hpp"
#include "tools/json_editors/mode_controller_editor.hpp"

namespace corvalo {
namespace {

using testing::TemporaryDataFolder;

TEST(Config, OneInstanceReadingTheFileOnce) {
    TemporaryDataFolder folder;
    folder.write("config.json", R"({"general": {"view": {"window_name": "w"}}})");
    Config& first = Config::getinstance();
    folder.write("config.json", R"({"general": {"view": {"window_name": "changed"}}})");
    EXPECT_EQ(&first, &Config::getinstance());
    EXPECT_EQ(Config::getinstance().get_data("general/view/window_name"), "w");
    EXPECT_EQ(&Config::getinstance().get_data("general/view"), &first.get_editor().get_data("general/view"));
}

TEST(Config, FailedCreationStoresNothingAndIsTriedAgain) {
    TemporaryDataFolder folder;
    // There is no config.json yet, so creation fails. The test needs a process state without an
    // instance left by an earlier test, or nothing would be created here.
    EXPECT_THROW(Config::getinstance(), AssertionFailure);
    folder.write("config.json", R"({"a": [1, 2]})");
    EXPECT_TRUE(Config::getinstance().get_data("a").is_array());
}

TEST(EventEditor, ArraysInsideArgsAndTriggersAreSequences) {
    TemporaryDataFolder folder;
    folder.write("events.json",
                 R"({"e": {"type": "T", "args": {"names": [["a", "b"]]}, "triggers": {"click": ["H", "f"]}}})");
    EventEditor editor;
    EXPECT_EQ(editor.get_data("e/args/names"), Json::parse(R"([["a", "b"]])"));
    EXPECT_EQ(editor.get_data("e/triggers/click"), Json::parse(R"(["H", "f"])"));
}

TEST(ModeControllerEditor, ModesAreSetsAndRemovalIsRefused) {
    TemporaryDataFolder folder;
    const std::string text = R"({"modes": {"m": ["a", "b", "a"]}, "iteration_order": {"m": "m"}, "default": "m"})";
    folder.write("mode_controller.json", text);
    ModeControllerEditor editor;
    EXPECT_EQ(editor.get_data("modes/m"), Json::parse(R"(["a", "b"])"));
    try {
        // The refusal must come before anything changes: the two modes stay in memory, and the
        // file keeps its original text, including the repeated "a" that loading dropped.
        editor.remove_object("modes/m");
        ADD_FAILURE() << "removal was not refused";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "You can only remove mode controllers manually");
    }
    EXPECT_EQ(editor.get_data("modes/m").size(), 2u);
    EXPECT_EQ(folder.read("mode_controller.json"), text);
}

TEST(InAirKeyboardEditor, LoadsWithoutConversion) {
    TemporaryDataFolder folder;
    folder.write("in_air_keyboard.json", R"({"holdable_special_keys": ["a", "a"]})");
    InAirKeyboardEditor editor;
    EXPECT_EQ(editor.get_data("holdable_special_keys").size(), 2u);
}

TEST(GestureEditor, GesturesBecomeSetsOfPrimitivesInFileOrder) {
    TemporaryDataFolder folder;
    folder.write("gestures.json", R"({"head": {}, "hand": {"pinch": {"index_pinched": true, "hand_closed": false},
                                      "none": {}}})");
    GestureEditor editor;
    const auto definitions = editor.get_all_data();
    ASSERT_EQ(definitions.size(), 2u);
    // Alphabetical order would put "hand" before "head" and "none" before "pinch", so these checks
    // show that the order of the file is kept.
    EXPECT_EQ(definitions.begin()->first, "head");
    EXPECT_TRUE(definitions.at("head").empty());
    const auto& hand = definitions.at("hand");
    EXPECT_EQ(hand.begin()->first, "pinch");
    EXPECT_EQ(hand.at("pinch"), (PrimitiveSet{{"index_pinched", true}, {"hand_closed", false}}));
    EXPECT_TRUE(hand.at("none").empty());
    EXPECT_EQ(editor.get_data("hand/pinch"), hand.at("pinch"));
}

TEST(GestureEditor, MissingGestureAndBadForms) {
    TemporaryDataFolder folder;
    folder.write("gestures.json", R"({"hand": {"g": {"p": true}}})");
    GestureEditor editor;
    try {
        editor.get_data("hand/missing");
        ADD_FAILURE() << "a missing gesture was found";
    } catch (const ConfigPathError& error) {
        // Unlike the message for a missing path in the general JSON editor, this one has no full
        // stop at the end.
        EXPECT_STREQ(error.what(), "hand/missing does not exist");
    }
    // A list in place of a gesture type, a list in place of a gesture, and a number in place of a
    // boolean. Building the editor succeeds with each; the form is checked when the data is read.
    for (const std::string text : {R"({"hand": []})", R"({"hand": {"g": [1]}})", R"({"hand": {"g": {"p": 1}}})"}) {
        folder.write("gestures.json", text);
        GestureEditor bad;
        EXPECT_THROW(bad.get_all_data(), TypeError) << text;
    }
}

TEST(Primitive, ComparesAndHashesByValue) {
    EXPECT_EQ((Primitive{"a", true}), (Primitive{"a", true}));
    EXPECT_NE((Primitive{"a", true}), (Primitive{"a", false}));
    EXPECT_NE((Primitive{"a", true}), (Primitive{"b", true}));
    // The value is part of the identity: the repeated pair collapses, but "a" with true and "a"
    // with false are both kept.
    PrimitiveSet set{{"a", true}, {"a", true}, {"a", false}};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace corvalo
