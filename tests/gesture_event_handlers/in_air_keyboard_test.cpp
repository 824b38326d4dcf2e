#include "gesture_event_handlers/in_air_keyboard.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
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
    "main": ["a", "b", "c", "bar", "caps", "sym", "web", "file", "undo", "talk", "o", "nowhere", "broken"],
    "other": ["1", "z", "abc"],
    "broken": ["w"]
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
    "nowhere": {"x": 550, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
                "action": ["switch_layout", ["missing"]]},
    "broken": {"x": 600, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
               "action": ["switch_layout", ["broken"]]},
    "1": {"x": 0, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
    "z": {"x": 40, "y": 0, "width": "default", "height": "default", "bg_colour": "default"},
    "abc": {"x": 80, "y": 0, "width": "default", "height": "default", "bg_colour": "default",
            "action": ["switch_layout", ["main"]]},
    "w": {"x": 0, "y": 0, "width": 60.0, "height": "default", "bg_colour": "default"}
  }
})";

const char* const keyboard_settings = R"({"gestures": ["index_pinch", "middle_pinch"], "gesture_type": "pinch",
    "landmarks": ["index_tip", "middle_tip"], "single_tap_min_bound": 0.1, "single_tap_max_bound": 0.5,
    "hold_press_min_duration": 1.0})";

// The pixel centre of each key of the fixture's main layout.
const std::map<std::string, std::pair<double, double>> centre = {
    {"a", {20, 22.5}},     {"b", {60, 22.5}},     {"c", {20, 72.5}},     {"bar", {100, 122.5}},
    {"caps", {220, 22.5}}, {"sym", {270, 22.5}},  {"web", {320, 22.5}},  {"file", {370, 22.5}},
    {"undo", {420, 22.5}}, {"talk", {470, 22.5}}, {"o", {522.5, 22.5}}, {"nowhere", {570, 22.5}},
    {"broken", {620, 22.5}}};

class InAirKeyboardTest : public testing::HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        start();
        write_keyboard(keyboard_file, keyboard_settings);
    }

    void write_keyboard(const std::string& file, const std::string& settings) {
        folder.write("in_air_keyboard.json", file);
        folder.write("config.json", std::string(R"({"handlers": )") + testing::default_handler_settings +
                                        R"(, "events": {"keyboard": )" + settings + "}}");
        Config::_reset();
    }

    TriggerFunction keyboard(const std::string& function_name) { return function("InAirKeyboard", function_name); }

    // A fingertip at pixel (x, y) of the 640 x 480 frame.
    static ActiveLandmark tip(double x, double y, const std::string& name = "index_tip") {
        return {x / 640, y / 480, name};
    }
    static ActiveLandmark on(const std::string& key, const std::string& name = "index_tip") {
        return tip(centre.at(key).first, centre.at(key).second, name);
    }

    // One key_selection; returns the overlay data it sent.
    Json select(const ActiveLandmarks& landmarks) {
        keyboard("key_selection")({landmarks});
        return view->updates.back().args;
    }
    Json point(const ActiveLandmark& fingertip) { return select({{"dom_hand", {fingertip}}}); }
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

    std::u32string typed() const {
        std::u32string text;
        for (const auto& sent : platform.calls_of<CharacterSent>()) {
            if (sent.direction == KeyDirection::down) text += sent.character;
        }
        return text;
    }
};

Json names(std::initializer_list<const char*> keys) {
    Json list = Json::array();
    for (const auto* key : keys) list.push_back(key);
    return list;
}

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
    keyboard("clear")({});
    EXPECT_EQ(view->updates.back().args, (Json{{"buttons", Json::object()},
                                                {"hovered_keys", Json::array()},
                                                {"clicked_keys", Json::array()},
                                                {"ask_vona", false}}));
}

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
    point(on("a"));
    for (const auto& [time_held, shown_clicked, text] : steps) {
        click(time_held);
        const Json shown = point(on("a"));
        EXPECT_EQ(shown.at("hovered_keys"), names({"a"})) << time_held;
        EXPECT_EQ(shown.at("clicked_keys"), shown_clicked ? names({"a"}) : names({})) << time_held;
        EXPECT_EQ(typed(), text) << time_held;
    }
    EXPECT_EQ(platform.calls_of<CharacterSent>().back(), (CharacterSent{U'a', KeyDirection::up}));
}

TEST_F(InAirKeyboardTest, ASecondTapTypesOnlyAfterAReleasedFrameOnAKey) {
    tap("a");
    release();
    click(0.0);
    point(on("a"));
    click(0.2);
    point(on("a"));
    EXPECT_EQ(typed(), U"a") << "no released frame between the taps";
    tap("a");
    EXPECT_EQ(typed(), U"aa");
    release();
    point(on("a"));
    click(0.05);  // released before the window
    point(on("a"));
    release();
    point(on("a"));
    EXPECT_EQ(typed(), U"aa");
}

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

TEST_F(InAirKeyboardTest, AClickWithoutARememberedKeyTypesNothing) {
    click(0.0);
    point(on("a"));
    click(0.2);
    point(on("a"));
    EXPECT_TRUE(typed().empty());
}

TEST_F(InAirKeyboardTest, OneKeyTappedByBothHandsInOneFrameIsTypedOnce) {
    select({{"dom_hand", {on("a")}}, {"off_hand", {on("a", "middle_tip")}}});
    click(0.2);
    click(0.2, "off_hand", "middle_pinch");
    select({{"dom_hand", {on("a")}}, {"off_hand", {on("a", "middle_tip")}}});
    EXPECT_EQ(typed(), U"a");
    release();
    release("off_hand", "middle_pinch");
    select({{"dom_hand", {on("b")}}, {"off_hand", {on("c", "middle_tip")}}});
    click(0.2);
    click(0.2, "off_hand", "middle_pinch");
    select({{"dom_hand", {on("b")}}, {"off_hand", {on("c", "middle_tip")}}});
    auto last_two = typed().substr(1);
    std::ranges::sort(last_two);
    EXPECT_EQ(last_two, U"bc");
}

TEST_F(InAirKeyboardTest, AHeldActionRepeatsOnlyForAHoldableKey) {
    tap("caps", 0.2);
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
    EXPECT_EQ(std::ranges::count(platform.calls_of<SpecialKeySent>(), backspace_down), 3);
}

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
    tap(tip(100, 22.5));  // abc
    tap("caps");
    tap("a");
    EXPECT_EQ(typed(), U"Aa");
}

TEST_F(InAirKeyboardTest, BadLayoutSwitchesFailAndKeepTheShownLayout) {
    try {
        tap("nowhere");
        FAIL() << "switched";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Unknown keyboard layout");
    }
    try {
        tap("broken");
        FAIL() << "switched";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Unknown key width");
    }
    EXPECT_EQ(select({}).at("buttons").size(), centre.size());
}

TEST_F(InAirKeyboardTest, LinksOpenOnlyWebAddressesAndCombinationsPressTogether) {
    tap("web");
    EXPECT_EQ(platform.calls_of<WebAddressOpened>(), (std::vector<WebAddressOpened>{{"https://example.org/a b"}}));
    EXPECT_NO_THROW(tap("file"));
    EXPECT_EQ(platform.calls_of<WebAddressOpened>().size(), 1u);
    EXPECT_NE(diagnostics.str().find("file:///etc/passwd"), std::string::npos) << diagnostics.str();

    platform.clear_calls();
    tap("undo");
    EXPECT_EQ(platform.calls(), (std::vector<RecordedCall>{SpecialKeySent{SpecialKey::ctrl, KeyDirection::down},
                                                           CharacterSent{U'z', KeyDirection::down},
                                                           SpecialKeySent{SpecialKey::ctrl, KeyDirection::up},
                                                           CharacterSent{U'z', KeyDirection::up}}));
}

TEST_F(InAirKeyboardTest, SpeechToTextStepsTheListeningBadge) {
    const std::vector<bool> badge = {true, false, true, false};
    for (std::size_t i = 0; i < badge.size(); ++i) {
        tap("talk");
        EXPECT_EQ(select({}).at("ask_vona"), badge[i]) << "click " << i + 1;
    }
}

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

TEST_F(InAirKeyboardTest, MalformedKeyboardFilesAndSettingsAreRefusedNamingTheEntry) {
    struct Case {
        std::string file;
        std::string settings;
        std::string named;
    };
    const std::string settings = keyboard_settings;
    const std::string defaults =
        R"("default_settings": {"default_key_width": 40, "default_key_height": 45, "default_key_bg_colour": [1, 2, 3]})";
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
        start();
        write_keyboard(text, keyboard_config);
        try {
            keyboard("click");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        }
    }
}

TEST_F(InAirKeyboardTest, TheRegistryOffersFourFunctionsOnOneKeyboardSharedWithTheArrows) {
    EXPECT_THROW(keyboard("clear_keyboard_keys"), RuntimeError);
    EXPECT_THROW(keyboard("click")({"dom_hand", "index_pinch"}), TypeError);
    EXPECT_THROW(keyboard("click")({"left_hand", "index_pinch", 0.1}), RuntimeError);
    EXPECT_THROW(keyboard("release")({"dom_hand", "ring_pinch"}), RuntimeError);
    function("Keyboard", "up_arrow_press");
    EXPECT_EQ(platform.calls_of<recording::ArrowScanCodesRead>().size(), 1u) << "one Keyboard for both handlers";
}

}  // namespace
}  // namespace corvalo
