#include "gesture_event_handlers/in_air_keyboard.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/error_report.hpp"
#include "core/errors.hpp"
#include "support/error_message.hpp"
#include "handler_fixture.hpp"

namespace corvalo {
namespace {

using recording::CharacterSent;
using recording::RecordedCall;
using recording::SpecialKeySent;
using recording::WebAddressOpened;

// Keys 40 x 45 by default. "a" and "b" touch at x = 40; "c" sits below "a" in its column; "bar" is
// a wide key below both whose centre is far from their column.
const char* const keyboard_file = R"({
  "default_settings": {"default_key_width": 40, "default_key_height": 45, "default_key_bg_colour": [1, 2, 3]},
  "layouts": {
    "main": ["a", "b", "c", "bar", "caps", "sym", "web", "file", "undo", "talk", "o"],
    "other": ["1", "z", "abc"]
  },
  "holdable_special_keys": ["bar"],
  "keys": {
    "a": {"x": 0, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
    "b": {"x": 40, "y": 0, "width": "default", "height": "default", "bg_colour": [9, 9, 9]},
    "c": {"x": 0, "y": 50, "width": "default", "height": "default", "bg_colour": "default"},
    "bar": {"x": 0, "y": 100, "width": 200, "height": "default", "bg_colour": "default",
            "action": ["press_special", ["backspace"]]},
    "caps": {"x": 200, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
             "action": ["toggle_caps_lock", []]},
    "sym": {"x": 250, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
            "action": ["switch_layout", ["other"]]},
    "web": {"x": 300, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
            "action": ["link", ["https://example.org/a b"]]},
    "file": {"x": 350, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
             "action": ["link", ["file:///etc/passwd"]]},
    "undo": {"x": 400, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
             "action": ["press_special_combination", [["ctrl", "z"]]]},
    "talk": {"x": 450, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
             "action": ["speech_to_text", []]},
    "o": {"x": 500, "y": 0, "width": 45, "height": "default", "bg_colour": "default", "action": null},
    "1": {"x": 0, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
    "z": {"x": 40, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
    "abc": {"x": 80, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
            "action": ["switch_layout", ["main"]]}
  }
})";

// A tap counts from 0.1 to 0.5 of time held and a hold from 1.0; in between nothing is clicked. A
// landmark and the gesture type together name the click gesture, index_tip with pinch giving
// index_pinch, and that name has to be among the gestures.
const char* const keyboard_settings = R"({"gestures": ["index_pinch", "middle_pinch"], "gesture_type": "pinch",
    "landmarks": ["index_tip", "middle_tip"], "single_tap_min_bound": 0.1, "single_tap_max_bound": 0.5,
    "hold_press_min_duration": 1.0})";

// The pixel centre of each key of the fixture's main layout.
const std::map<std::string, std::pair<double, double>> centre = {
    {"a", {20, 22.5}},     {"b", {60, 22.5}},     {"c", {20, 72.5}},     {"bar", {100, 122.5}},
    {"caps", {220, 22.5}}, {"sym", {270, 22.5}},  {"web", {320, 22.5}},  {"file", {370, 22.5}},
    {"undo", {420, 22.5}}, {"talk", {470, 22.5}}, {"o", {522.5, 22.5}}};

// Puts the keyboard file and its settings under the shared registry. The keyboard is made at the
// first keyboard() call, so a test can still replace both files before that.
class InAirKeyboardTest : public testing::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        // start() writes a config.json of its own without the keyboard settings, so write_keyboard
        // has to come after it, here and wherever a test starts again.
        start();
        write_keyboard(keyboard_file, keyboard_settings);
    }

    // Replaces both files as a whole, which is why the handler settings are repeated next to the
    // keyboard events.
    void write_keyboard(const std::string& file, const std::string& settings) {
        folder.write("in_air_keyboard.json", file);
        folder.write("config.json", std::string(R"({"handlers": )") + testing::default_handler_settings +
                                        R"(, "events": {"keyboard": )" + settings + "}}");
        // Has the configuration read again; without this the settings written by start() would
        // stay in use.
        Config::_reset();
    }

    TriggerFunction keyboard(const std::string& function_name) { return function("InAirKeyboard", function_name); }

    // A fingertip at pixel (x, y) of the 640 x 480 frame.
    static ActiveLandmark tip(double x, double y, const std::string& name = "index_tip") {
        // Landmarks are fractions of the frame, so the pixel 320, 240 becomes 0.5, 0.5.
        return {x / 640, y / 480, name};
    }
    // Works for keys of the main layout only: at() throws for a name that is not in the table.
    // Keys of another layout are reached with tip() and their pixels.
    static ActiveLandmark on(const std::string& key, const std::string& name = "index_tip") {
        return tip(centre.at(key).first, centre.at(key).second, name);
    }

    // One key_selection; returns the overlay data it sent.
    Json select(const ActiveLandmarks& landmarks) {
        // An empty set of landmarks is allowed and still sends the overlay data, so select({})
        // serves as a way to read the current state.
        keyboard("key_selection")({landmarks});
        return view->updates.back().args;
    }
    Json point(const ActiveLandmark& fingertip) { return select({{"dom_hand", {fingertip}}}); }
    // Reports how long the gesture has been held so far. The effect is read after the next
    // key_selection, so a click is followed by point() or select() in the tests.
    void click(double time_held, const std::string& hand = "dom_hand", const std::string& gesture = "index_pinch") {
        keyboard("click")({hand, gesture, time_held});
    }
    void release(const std::string& hand = "dom_hand", const std::string& gesture = "index_pinch") {
        keyboard("release")({hand, gesture});
    }
    // Hovers the fingertip's key, then holds the click on it for the time held given, as one frame.
    Json tap(const ActiveLandmark& fingertip, double time_held = 0.2) {
        release();
        point(fingertip);
        click(time_held);
        return point(fingertip);
    }
    Json tap(const std::string& key, double time_held = 0.2) { return tap(on(key), time_held); }

    // A typed character is sent as a down and an up, so only the downs are counted. The result
    // holds one element per character, also for letters outside ASCII.
    std::u32string typed() const {
        std::u32string text;
        for (const auto& sent : platform.calls_of<CharacterSent>()) {
            if (sent.direction == KeyDirection::down) text += sent.character;
        }
        return text;
    }
};

Json names(std::initializer_list<const char*> keys) {
    // Starting from an explicit array makes names({}) an empty array; a default Json would be null
    // and compare unequal.
    Json list = Json::array();
    for (const auto* key : keys) list.push_back(key);
    return list;
}

// The search picks the column whose centre is nearest in x and then looks for a key of that column
// that contains the point. At 30, 110 the column of "a" is 10 away and the centre of "bar" 70, so
// the search stays with "a" and "c". "c" ends at y = 95, and nothing is hovered although the point
// lies inside "bar".
TEST_F(InAirKeyboardTest, TheKeySearchFindsTheColumnFirstThenTheKeyInIt) {
    struct Case {
        double x, y;
        Json hovered;
    };
    const std::vector<Case> cases = {
        {20, 22.5, names({"a"})},
        {0, 0, names({"a"})},           // corners and edges are inside
        {40, 45, names({"a"})},         // the shared border goes to the lower column
        {45, 0, names({"b"})},
        {80, 45, names({"b"})},
        {81, 20, names({})},            // one pixel beyond the edge
        {20, 45.5, names({})},          // between a and c, outside both
        {20, 50, names({"c"})},
        {30, 110, names({})},           // inside the wide bar, but nearer a's column than the bar's centre
        {100, 110, names({"bar"})},
        {545, 45, names({"o"})},      // an odd-width key's centre is on a half pixel
        {-50, -50, names({})},
        {900, 900, names({})},
    };
    for (const auto& [x, y, hovered] : cases) {
        const Json shown = point(tip(x, y));
        EXPECT_EQ(shown.at("hovered_keys"), hovered) << x << ", " << y;
        EXPECT_EQ(shown.at("clicked_keys"), Json::array());
    }
    EXPECT_TRUE(typed().empty());
}

// The overlay data is complete on each selection, with "default" already replaced by the numbers
// of the file, 40 by 45 and colour 1, 2, 3. A key's own values win, as for the colour of "b" and
// the width of "bar".
TEST_F(InAirKeyboardTest, TheOverlayGetsEveryKeyOfTheShownLayoutInFileOrder) {
    const Json shown = select({});
    EXPECT_EQ(shown.at("buttons").size(), centre.size());
    EXPECT_EQ(shown.at("buttons").begin().key(), "a");
    EXPECT_EQ(shown.at("buttons").at("b"),
              (Json{{"text", "b"}, {"x", 40}, {"y", 0}, {"width", 40}, {"height", 45}, {"bg_colour", {9, 9, 9}}}));
    EXPECT_EQ(shown.at("buttons").at("bar").at("width"), 200);
    EXPECT_EQ(shown.at("buttons").at("a").at("bg_colour"), Json({1, 2, 3}));
    EXPECT_EQ(shown.at("hovered_keys"), Json::array());
    EXPECT_EQ(shown.at("ask_vona"), false);
    // Clearing sends the same four members with nothing in them, so the overlay has no keys left
    // to draw.
    keyboard("clear")({});
    EXPECT_EQ(view->updates.back().args, (Json{{"buttons", Json::object()},
                                                {"hovered_keys", Json::array()},
                                                {"clicked_keys", Json::array()},
                                                {"ask_vona", false}}));
}

// Both ends of the tap window are inclusive. The letter is typed at 0.1 and not again at 0.3 or
// 0.5, though the key is still shown as clicked. At 0.501 and 0.999 nothing is clicked, and from
// 1.0 on a frame types one more. "a" repeats without being listed as holdable, since that list
// concerns keys with an action.
TEST_F(InAirKeyboardTest, ATapTypesOnceAsTheTimeHeldEntersTheWindowAndAHoldRepeatsFromTheHoldBound) {
    struct Step {
        double time_held;
        bool shown_clicked;
        std::u32string typed;
    };
    const std::vector<Step> steps = {
        {0.0, false, U""},   {0.099, false, U""}, {0.1, true, U"a"},     {0.3, true, U"a"},
        {0.5, true, U"a"},   {0.501, false, U"a"}, {0.999, false, U"a"}, {1.0, true, U"aa"},
        {1.25, true, U"aaa"},
    };
    // Hovering before the first click gives the keyboard a remembered key; the loop never
    // releases, so all steps belong to one click.
    point(on("a"));
    for (const auto& [time_held, shown_clicked, text] : steps) {
        click(time_held);
        const Json shown = point(on("a"));
        EXPECT_EQ(shown.at("hovered_keys"), names({"a"})) << time_held;
        EXPECT_EQ(shown.at("clicked_keys"), shown_clicked ? names({"a"}) : names({})) << time_held;
        EXPECT_EQ(typed(), text) << time_held;
    }
    // The last event has to be the up, so that no letter stays pressed after a repeat.
    EXPECT_EQ(platform.calls_of<CharacterSent>().back(), (CharacterSent{U'a', KeyDirection::up}));
}

// A release alone is not enough for a second letter; a key must also be hovered while released.
TEST_F(InAirKeyboardTest, ASecondTapTypesOnlyAfterAReleasedFrameOnAKey) {
    tap("a");
    release();
    // The new click starts straight after the release, with no selection in between. No key is
    // remembered for it, so reaching 0.2 types nothing.
    click(0.0);
    point(on("a"));
    click(0.2);
    point(on("a"));
    EXPECT_EQ(typed(), U"a") << "no released frame between the taps";
    tap("a");
    EXPECT_EQ(typed(), U"aa");
    // A click that ends at 0.05 never reaches the lower bound of 0.1, so it types nothing, neither
    // while held nor at the release.
    release();
    point(on("a"));
    click(0.05);  // released before the window
    point(on("a"));
    release();
    point(on("a"));
    EXPECT_EQ(typed(), U"aa");
}

// Pinching tends to move the fingertip, so the click keeps the key hovered in the last released
// frame. The finger is on "b" when the time reaches 0.2, yet "a" is typed; the overlay shows "b"
// as hovered and "a" as clicked.
TEST_F(InAirKeyboardTest, TheKeyTypedIsTheOneUnderTheFingertipBeforeTheClickBegan) {
    point(on("a"));
    click(0.05);
    point(on("a"));
    click(0.2);
    const Json shown = point(on("b"));
    EXPECT_EQ(shown.at("hovered_keys"), names({"b"}));
    EXPECT_EQ(shown.at("clicked_keys"), names({"a"}));
    EXPECT_EQ(typed(), U"a");
}

// The click is already held in the first frame, so hovering "a" now does not count as choosing it.
TEST_F(InAirKeyboardTest, AClickWithoutARememberedKeyTypesNothing) {
    click(0.0);
    point(on("a"));
    click(0.2);
    point(on("a"));
    EXPECT_TRUE(typed().empty());
}

// Each hand has its own gesture and fingertip, but the keys clicked in one frame are typed once
// per key. Two hands on "a" give one letter, and hands on "b" and "c" give two.
TEST_F(InAirKeyboardTest, OneKeyTappedByBothHandsInOneFrameIsTypedOnce) {
    select({{"dom_hand", {on("a")}}, {"off_hand", {on("a", "middle_tip")}}});
    click(0.2);
    click(0.2, "off_hand", "middle_pinch");
    select({{"dom_hand", {on("a")}}, {"off_hand", {on("a", "middle_tip")}}});
    EXPECT_EQ(typed(), U"a");
    // Both hands have to be released before the next round, since each click is tracked by its
    // hand and gesture.
    release();
    release("off_hand", "middle_pinch");
    select({{"dom_hand", {on("b")}}, {"off_hand", {on("c", "middle_tip")}}});
    click(0.2);
    click(0.2, "off_hand", "middle_pinch");
    select({{"dom_hand", {on("b")}}, {"off_hand", {on("c", "middle_tip")}}});
    // Skips the "a" of the first round and sorts the rest, because the order in which two hands
    // type within a frame is not part of the contract.
    auto last_two = typed().substr(1);
    std::ranges::sort(last_two);
    EXPECT_EQ(last_two, U"bc");
}

// A key with an action repeats during a hold only if the file lists it under
// holdable_special_keys. Here that is "bar" alone.
TEST_F(InAirKeyboardTest, AHeldActionRepeatsOnlyForAHoldableKey) {
    tap("caps", 0.2);
    // Goes on with the click that tap() left held, now past the hold bound of 1.0. "caps" is not
    // holdable, so the frame at 2.0 shows it as not clicked.
    click(1.5);
    point(on("caps"));
    click(2.0);
    EXPECT_EQ(point(on("caps")).at("clicked_keys"), names({}));
    EXPECT_EQ(select({}).at("buttons").at("a").at("text"), "A") << "caps lock toggled once";

    tap("bar", 0.2);
    click(1.0);
    point(on("bar"));
    click(1.1);
    point(on("bar"));
    const SpecialKeySent backspace_down{SpecialKey::backspace, KeyDirection::down};
    // One backspace comes from the tap at 0.2 and one from each of the hold frames at 1.0 and 1.1.
    EXPECT_EQ(std::ranges::count(platform.calls_of<SpecialKeySent>(), backspace_down), 3);
}

// Caps lock belongs to the keyboard and not to a layout, so it survives the switch to "other" and
// back. Keys with an action keep their label, as "caps" does, and "1" has no upper case.
TEST_F(InAirKeyboardTest, CapsLockUpperCasesTheLettersOfEveryLayoutUntilToggledAgain) {
    tap("caps");
    Json buttons = select({}).at("buttons");
    EXPECT_EQ(buttons.at("a").at("text"), "A");
    EXPECT_EQ(buttons.at("caps").at("text"), "caps");
    tap("a");
    EXPECT_EQ(typed(), U"A");
    tap("sym");
    buttons = select({}).at("buttons");
    EXPECT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons.at("z").at("text"), "Z");
    EXPECT_EQ(buttons.at("1").at("text"), "1");
    // "abc" covers x from 80 to 120 in the other layout and switches back to the main one. It is
    // reached by pixel because centre lists only main keys.
    tap(tip(100, 22.5));  // abc
    tap("caps");
    tap("a");
    EXPECT_EQ(typed(), U"Aa");
}

// Every key's size and every action's target is checked when the file is read (below), so only a
// direct call can still name a layout or key that the file lacks.
TEST_F(InAirKeyboardTest, NamesTheFileLacksAreRefusedWithoutSwitchingOrPressing) {
    // Built without the registry, since the names have to be passed straight to the methods. It
    // reads the same files that SetUp wrote.
    InAirKeyboard board(*view, std::make_shared<Keyboard>(platform, diagnostics), platform.web_browser(), diagnostics);
    EXPECT_EQ(testing::message_of([&] { board.switch_keyboard_layout("missing"); }), "Unknown keyboard layout");
    EXPECT_EQ(testing::message_of([&] { board.press_special_key("del"); }), "Special key not defined: del");
    // "ctrl" is a valid name and stands first, yet it must not be pressed: all names are looked up
    // before the first key goes down, otherwise ctrl would stay held after the error.
    EXPECT_EQ(testing::message_of([&] { board.press_special_key_combination({"ctrl", "control"}); }),
              "Key not defined: control");
    // The count of the main layout shows that the refused switch left the layout as it was.
    EXPECT_EQ(board.keys().buttons.size(), centre.size());
    EXPECT_TRUE(platform.calls_of<SpecialKeySent>().empty());
    EXPECT_TRUE(platform.calls_of<CharacterSent>().empty());
}

TEST_F(InAirKeyboardTest, KeyDetailsAreFoundByTheTextOrItsLowerCase) {
    InAirKeyboard board(*view, std::make_shared<Keyboard>(platform, diagnostics), platform.web_browser(), diagnostics);
    const auto details_of = [&](const std::string& text) {
        return board.get_key_details(Button("any", text, 0, 0, 1, 1, Json::array({0, 0, 0}), std::nullopt));
    };
    EXPECT_EQ(details_of("b").x, 40);
    EXPECT_EQ(details_of("C").y, 50) << "a label that caps lock upper-cased";
    EXPECT_EQ(details_of("bar").width, 200);
    EXPECT_EQ(details_of("BAR").width, 200);
    EXPECT_EQ(testing::message_of([&] { details_of("Q"); }), "Unknown Key Text: Q") << "neither Q nor q is a key";
}

TEST_F(InAirKeyboardTest, CapsLockUpperCasesEveryLetterAndLeavesTheRest) {
    // No start() is needed before this, because the keyboard has not been requested yet in this
    // test. The keys lie in one row of 40 pixel steps, so the third one, "é", has its middle at x
    // = 100.
    write_keyboard(R"({
      "default_settings": {"default_key_width": 40, "default_key_height": 45, "default_key_bg_colour": [1, 2, 3]},
      "layouts": {"main": ["caps", "ä", "é", "ÿ", "ß", "q", "Q", "1", "@", "space"]},
      "holdable_special_keys": [],
      "keys": {
        "caps": {"x": 0, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
                 "action": ["toggle_caps_lock", []]},
        "ä": {"x": 40, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
        "é": {"x": 80, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
        "ÿ": {"x": 120, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
        "ß": {"x": 160, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
        "q": {"x": 200, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
        "Q": {"x": 240, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
        "1": {"x": 280, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
        "@": {"x": 320, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
        "space": {"x": 360, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
                  "action": ["press_special_combination", [[" "]]]}
      }
    })", keyboard_settings);
    tap(tip(20, 20));  // caps
    const Json buttons = select({}).at("buttons");
    // ß has no one-character upper case, so it stays a key that types one character.
    const std::vector<std::pair<const char*, const char*>> labels = {
        {"ä", "Ä"}, {"é", "É"}, {"ÿ", "Ÿ"}, {"ß", "ß"}, {"q", "Q"}, {"Q", "Q"},
        {"1", "1"}, {"@", "@"}, {"caps", "caps"}, {"space", "space"}};
    // "space" and "caps" have actions and keep their names; "q" and "Q" both show "Q".
    for (const auto& [name, label] : labels) EXPECT_EQ(buttons.at(name).at("text"), label) << name;
    tap(tip(60, 20));   // ä
    tap(tip(100, 20));  // é
    tap(tip(180, 20));  // ß
    EXPECT_EQ(typed(), U"ÄÉß");
}

// Each copy of a small valid file breaks one thing, some of them only in the second layout; the
// keyboard is refused at creation with the line a person reads naming the file and the key.
TEST_F(InAirKeyboardTest, ABrokenFileIsRefusedWholeAtCreationNamingTheFileAndTheKey) {
    // The faults are put into copies of this file. The first layout can be shown without the
    // second, so faults in the second prove that the whole file is checked and not just what is
    // visible at first.
    const Json valid = Json::parse(R"({
      "default_settings": {"default_key_width": 40, "default_key_height": 45, "default_key_bg_colour": [1, 2, 3]},
      "layouts": {"main": ["a", "more"], "second": ["b", "back", "del", "undo"]},
      "holdable_special_keys": ["del"],
      "keys": {
        "a": {"x": 0, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
        "more": {"x": 40, "y": 0, "width": 60, "height": "default", "bg_colour": "default",
                 "action": ["switch_layout", ["second"]]},
        "b": {"x": 0, "y": 0, "width": "default", "height": "default", "bg_colour": [4, 5, 6]},
        "back": {"x": 40, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
                 "action": ["switch_layout", ["main"]]},
        "del": {"x": 80, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
                "action": ["press_special", ["delete"]]},
        "undo": {"x": 120, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
                 "action": ["press_special_combination", [["ctrl", "z"]]]}
      }
    })");
    // A fault label for messages, the one change to make, and the full line expected from
    // describe_error. Comparing the whole line also fixes the kind of error and the path to the
    // entry.
    struct Case {
        const char* fault;
        std::function<void(Json&)> change;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"switch_layout target", [](Json& f) { f["keys"]["back"]["action"][1][0] = "mian"; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/back/action"): Unknown keyboard layout: mian)"},
        {"press_special name", [](Json& f) { f["keys"]["del"]["action"][1][0] = "del"; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/del/action"): Special key not defined: del)"},
        {"combination name", [](Json& f) { f["keys"]["undo"]["action"][1][0] = {"control", "z"}; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/undo/action"): Key not defined: control)"},
        {"width", [](Json& f) { f["keys"]["b"]["width"] = 60.0; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/b/width"): Unknown key width)"},
        {"height", [](Json& f) { f["keys"]["b"]["height"] = "Default"; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/b/height"): Unknown key height)"},
        {"key of no details", [](Json& f) { f["layouts"]["second"].push_back("c"); },
         R"(corvalo: error (in in_air_keyboard.json at "layouts/second"): key "c" is in layout "second" but not in keys)"},
        {"key typing more than one character",
         [](Json& f) {
             f["layouts"]["second"].push_back("bb");
             // Copies the details of "b", which has no action, so the key would type its own text
             // "bb" and is refused. "more" is longer than one character too but passes, as its
             // action is what it does.
             f["keys"]["bb"] = f["keys"]["b"];
         },
         R"(corvalo: invalid value (in in_air_keyboard.json at "keys/bb"): A key text must be exactly one character: "bb")"},
        {"action name", [](Json& f) { f["keys"]["undo"]["action"] = {"fly", Json::array()}; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/undo/action"): key "undo" has the unknown action "fly")"},
        {"action form", [](Json& f) { f["keys"]["undo"]["action"] = "undo"; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/undo/action"): key "undo" needs an action of [action name, [arguments]], not "undo")"},
        {"action arguments", [](Json& f) { f["keys"]["del"]["action"][1] = Json::array(); },
         R"(corvalo: error (in in_air_keyboard.json at "keys/del/action"): key "del" needs the arguments of press_special as [a text], not [])"},
        {"corner", [](Json& f) { f["keys"]["b"]["x"] = 0.5; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/b/x"): x of b must be a whole number, not 0.5)"},
        {"missing corner", [](Json& f) { f["keys"]["b"].erase("y"); },
         R"(corvalo: missing key "y" under "keys/b" in in_air_keyboard.json)"},
        {"colour", [](Json& f) { f["keys"]["b"]["bg_colour"] = "grey"; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/b/bg_colour"): key "b" needs bg_colour of three numbers or "default")"},
        {"key details", [](Json& f) { f["keys"]["b"] = 5; },
         R"(corvalo: error (in in_air_keyboard.json at "keys/b"): key "b" must be an object of key details)"},
        {"layout form", [](Json& f) { f["layouts"]["second"] = "b"; },
         R"(corvalo: error (in in_air_keyboard.json at "layouts/second"): layout "second" must be an array of key names)"},
        {"no layout", [](Json& f) { f["layouts"] = Json::object(); },
         R"(corvalo: error (in in_air_keyboard.json at "layouts"): layouts holds no layout)"},
        {"holdable keys", [](Json& f) { f["holdable_special_keys"] = "del"; },
         R"(corvalo: error (in in_air_keyboard.json at "holdable_special_keys"): holdable_special_keys must be an array of key names)"},
        {"default size", [](Json& f) { f["default_settings"].erase("default_key_height"); },
         R"(corvalo: missing key "default_key_height" under "default_settings" in in_air_keyboard.json)"},
        {"default size form", [](Json& f) { f["default_settings"]["default_key_width"] = "40"; },
         R"(corvalo: error (in in_air_keyboard.json at "default_settings/default_key_width"): default_key_width must be a whole number, not "40")"},
        {"top-level member", [](Json& f) { f.erase("keys"); },
         R"(corvalo: missing key path (in in_air_keyboard.json): keys does not exist.)"},
    };
    for (const auto& [fault, change, line] : cases) {
        Json broken = valid;
        change(broken);
        // A new registry for each case, so that no keyboard or other object from an earlier case
        // is reused.
        start();
        write_keyboard(broken.dump(), keyboard_settings);
        try {
            // Requesting the function creates the keyboard and is enough to raise the error; the
            // click itself is never made.
            keyboard("click");
            ADD_FAILURE() << fault << ": accepted";
        } catch (const Error& error) {
            EXPECT_EQ(describe_error(error), line) << fault;
        }
    }
    start();
    // The unchanged file has to load, which shows that the refusals above come from the single
    // change and not from the file they share.
    write_keyboard(valid.dump(), keyboard_settings);
    EXPECT_NO_THROW(keyboard("click")) << "the valid file loads";
}

// A web address is handed over as written, blank included. The file address is not opened: the
// count stays at 1, the address appears in the diagnostics, and the tap does not throw, so a bad
// link does not end the run.
TEST_F(InAirKeyboardTest, LinksOpenOnlyWebAddressesAndCombinationsPressTogether) {
    tap("web");
    EXPECT_EQ(platform.calls_of<WebAddressOpened>(), (std::vector<WebAddressOpened>{{"https://example.org/a b"}}));
    EXPECT_NO_THROW(tap("file"));
    EXPECT_EQ(platform.calls_of<WebAddressOpened>().size(), 1u);
    EXPECT_NE(diagnostics.str().find("file:///etc/passwd"), std::string::npos) << diagnostics.str();

    // Drops the earlier calls so that the exact list below holds only the combination. The keys go
    // down in the order given and come up in that same order, ctrl before z, after both have been
    // down together.
    platform.clear_calls();
    tap("undo");
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{SpecialKeySent{SpecialKey::ctrl, KeyDirection::down},
                                                           CharacterSent{U'z', KeyDirection::down},
                                                           SpecialKeySent{SpecialKey::ctrl, KeyDirection::up},
                                                           CharacterSent{U'z', KeyDirection::up}}));
}

// Each tap on "talk" flips the badge, so four taps give on, off, on, off. The state is read with
// an empty selection, which clicks nothing.
TEST_F(InAirKeyboardTest, SpeechToTextStepsTheListeningBadge) {
    const std::vector<bool> badge = {true, false, true, false};
    for (std::size_t i = 0; i < badge.size(); ++i) {
        tap("talk");
        EXPECT_EQ(select({}).at("ask_vona"), badge[i]) << "click " << i + 1;
    }
}

// Clearing must also forget the remembered key. Times from 2.0 on are past the hold bound, and "a"
// would otherwise repeat in each of the three frames. Hovering "a" first does not help, as the old
// click has not been released.
TEST_F(InAirKeyboardTest, AClickHeldWhenTheKeyboardWasLeftDoesNotTypeOnReturn) {
    tap("a");
    keyboard("clear")({});  // the keyboard mode is left with the click held
    point(on("a"));         // back: the pointing event may come before the click event
    for (const double time_held : {2.0, 2.1, 2.2}) {
        click(time_held);
        point(on("a"));
    }
    EXPECT_EQ(typed(), U"a");
    tap("a");
    EXPECT_EQ(typed(), U"aa") << "a new click after the release types again";
}

// Covers the keyboard settings as well as the file, and checks only that the message names the
// entry at fault. The exact wording is left to the test of broken files.
TEST_F(InAirKeyboardTest, MalformedKeyboardFilesAndSettingsAreRefusedNamingTheEntry) {
    struct Case {
        std::string file;
        std::string settings;
        std::string named;
    };
    const std::string settings = keyboard_settings;
    const std::string defaults =
        R"("default_settings": {"default_key_width": 40, "default_key_height": 45, "default_key_bg_colour": [1, 2, 3]})";
    // Builds a file with one layout from its key list and key details, so that a case shows little
    // more than its own fault.
    const auto file = [&](const std::string& layout, const std::string& keys) {
        return "{" + defaults + R"(, "layouts": {"main": )" + layout + R"(}, "holdable_special_keys": [], "keys": )" +
               keys + "}";
    };
    const std::vector<Case> cases = {
        {file(R"(["q"])", "{}"), settings, "\"q\""},
        {file(R"(["qq"])", R"({"qq": {"x": 0, "y": 0, "width": 1, "height": 1, "bg_colour": "default"}})"), settings,
         "\"qq\""},
        {file(R"(["k"])", R"({"k": {"x": 0, "y": 0, "width": 1, "height": "Default", "bg_colour": "default"}})"),
         settings, "Unknown key height"},
        {file(R"(["k"])", R"({"k": {"x": 0.5, "y": 0, "width": 1, "height": 1, "bg_colour": "default"}})"), settings,
         "x of k"},
        {file(R"(["k"])",
              R"({"k": {"x": 0, "y": 0, "width": 1, "height": 1, "bg_colour": "default", "action": ["fly", []]}})"),
         settings, "\"fly\""},
        {file(R"(["k"])",
              R"({"k": {"x": 0, "y": 0, "width": 1, "height": 1, "bg_colour": "default", "action": ["link", []]}})"),
         settings, "\"k\""},
        {file(R"(["k"])", R"({"k": {"x": 0, "y": 0, "width": 1, "height": 1, "bg_colour": "grey"}})"), settings,
         "\"k\""},
        {R"({"layouts": {}, "holdable_special_keys": [], "keys": {}})", settings, "default_settings"},
        {file(R"(["k"])", R"({"k": {"x": 0, "y": 0, "width": 1, "height": 1, "bg_colour": "default"}})"),
         R"({"gestures": ["index_pinch"], "gesture_type": "pinch", "landmarks": ["middle_tip"],
             "single_tap_min_bound": 0.1, "single_tap_max_bound": 0.5, "hold_press_min_duration": 1.0})",
         "middle_pinch"},
        {file(R"(["k"])", R"({"k": {"x": 0, "y": 0, "width": 1, "height": 1, "bg_colour": "default"}})"),
         R"({"gestures": ["index_pinch"], "gesture_type": "pinch", "landmarks": ["index_tip"]})",
         "single_tap_min_bound"},
    };
    for (const auto& [text, keyboard_config, named] : cases) {
        // start() comes first because it overwrites config.json; the other way round the settings
        // of the case would be lost.
        start();
        write_keyboard(text, keyboard_config);
        try {
            keyboard("click");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::exception& error) {
            // Looks for the name inside the message, and catches std::exception so that an error
            // of a different type is still compared by its text.
            EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        }
    }
}

// The four functions are key_selection, click, release and clear. Hand and gesture are checked
// when a function is called: "left_hand" is not a known hand name here, and "ring_pinch" is not
// among the configured gestures.
TEST_F(InAirKeyboardTest, TheRegistryOffersFourFunctionsOnOneKeyboardSharedWithTheArrows) {
    EXPECT_THROW(keyboard("clear_keyboard_keys"), RuntimeError);
    EXPECT_THROW(keyboard("click")({"dom_hand", "index_pinch"}), TypeError);
    EXPECT_THROW(keyboard("click")({"left_hand", "index_pinch", 0.1}), RuntimeError);
    EXPECT_THROW(keyboard("release")({"dom_hand", "ring_pinch"}), RuntimeError);
    // The arrow handler is requested after the in-air keyboard exists. A second Keyboard would
    // read the scan codes again, so a count of 1 shows that both use the same one.
    function("Keyboard", "up_arrow_press");
    EXPECT_EQ(platform.calls_of<recording::ArrowScanCodesRead>().size(), 1u) << "one Keyboard for both handlers";
}

}  // namespace
}  // namespace corvalo
