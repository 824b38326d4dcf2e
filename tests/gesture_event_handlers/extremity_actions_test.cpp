#include "gesture_event_handlers/extremity_actions.hpp"

#include <gtest/gtest.h>

#include "body_handler_fixture.hpp"
#include "core/errors.hpp"
#include "gesture_event_handlers/extremity_circles.hpp"

namespace corvalo {
namespace {

using recording::RecordedCall;
using testing::left_click;
using testing::right_click;
using testing::space_down;
using testing::space_up;
using testing::text;
using testing::whole;

// The circles of the two activated triggers.
Json circles(bool left_activated, std::int64_t left_repeats, bool right_activated = false,
             std::int64_t right_repeats = 0) {
    // An entry is [centre, activated, repeats]. The centres 120, 80 and 520, 80 have to match the
    // coordinates of the fixture's triggers, which the diagnostic line in the first test repeats.
    return Json{{"left_hand_raised", Json::array({Json::array({120, 80}), left_activated, left_repeats})},
                {"right_hand_raised", Json::array({Json::array({520, 80}), right_activated, right_repeats})}};
}
// The state sent when the circles are first shown, and sent again by a clear just before it hides
// them.
const Json reset_circles = circles(false, 0);

class ExtremityActionsTest : public testing::BodyHandlerTest {
protected:
    // Goes through bound_function rather than function(), because a fresh request can itself send
    // an update when the circles are hidden. The expected lists below count on a function that was
    // called before being reused.
    void call(const std::string& function_name, const TriggerArguments& args) {
        bound_function("ExtremityActions", function_name)(args);
    }
    std::vector<Json> circle_updates() const {
        return overlay_updates("extremity_circles_element", "extremity_circles_dict");
    }
};

// Five circle states are possible here but four are expected: the reset from the first request,
// left on, right on as well, then left off with count 1. The held action adds none, and the
// release leaves the right circle on. The right trigger is called without a count and still shows
// 0.
TEST_F(ExtremityActionsTest, CirclesTurnGreenWhenTriggeredAndRedWithTheCountWhenReleased) {
    call("trigger_action", {text("left_hand_raised"), text("left_click"), whole(0), std::monostate{}});
    call("held_action", {text("left_click"), std::monostate{}});
    call("trigger_action", {text("right_hand_raised"), text("left_click")});
    call("release_action", {text("left_hand_raised"), text("left_click"), whole(1), std::monostate{}});
    EXPECT_EQ(circle_updates(), (std::vector<Json>{reset_circles, circles(true, 0), circles(true, 0, true, 0),
                                                   circles(false, 1, true, 0)}));
    // The activated triggers are written once, not once per call, and in the order of the
    // settings.
    EXPECT_EQ(diagnostics.str(),
              "Activated extremity triggers: {\"left_hand_raised\":{\"activated\":true,\"landmark\":\"left_wrist\","
              "\"coordinates\":[120,80]},\"right_hand_raised\":{\"activated\":true,\"landmark\":\"right_wrist\","
              "\"coordinates\":[520,80]}}\n");
}

TEST_F(ExtremityActionsTest, ACircleKeepsItsCentreAndTheCountItWasLastShownWith) {
    ExtremityCircles extremity_circles(*view, diagnostics);
    EXPECT_EQ(extremity_circles._get_extremity_circle_coords("right_hand_raised"), Json::array({520, 80}));
    EXPECT_EQ(extremity_circles._get_extremity_circle_repeats("right_hand_raised"), 0);
    extremity_circles.update_extremity_circle("right_hand_raised", 3, true);
    EXPECT_EQ(extremity_circles._get_extremity_circle_coords("right_hand_raised"), Json::array({520, 80}));
    EXPECT_EQ(extremity_circles._get_extremity_circle_repeats("right_hand_raised"), 3);
    EXPECT_EQ(extremity_circles._get_extremity_circle_repeats("left_hand_raised"), 0);
    extremity_circles.clear_extremity_circles();
    EXPECT_EQ(extremity_circles._get_extremity_circle_repeats("right_hand_raised"), 0);
    EXPECT_EQ(extremity_circles._get_extremity_circle_coords("nose_touch"), std::nullopt);
    EXPECT_EQ(extremity_circles._get_extremity_circle_repeats("nose_touch"), std::nullopt);
}

// A press or click is sent at the release, so holding the gesture sends nothing. Only key_down
// acts earlier: it sends the down at the trigger, repeats it while held and sends the up at the
// release. The unknown type "jump" sends nothing and raises no error.
TEST_F(ExtremityActionsTest, KeysAndClicksGoOutAtTheReleaseExceptAHeldKey) {
    struct Case {
        std::string action_type;
        std::vector<RecordedCall> at_trigger, at_held, at_release;
    };
    const std::vector<Case> cases = {
        {"key_press", {}, {}, {space_down, space_up}},
        {"key_down", {space_down}, {space_down}, {space_up}},
        {"left_click", {}, {}, {left_click}},
        {"right_click", {}, {}, {right_click}},
        {"jump", {}, {}, {}},
    };
    for (const auto& action : cases) {
        SCOPED_TRACE(action.action_type);
        const TriggerValue type = action.action_type;
        // The lambdas capture type by reference, so the steps are built anew inside the loop and
        // used up before type goes out of scope.
        const std::vector<std::pair<std::function<void()>, std::vector<RecordedCall>>> steps = {
            {[&] { call("trigger_action", {text("left_hand_raised"), type, whole(0), text("space")}); },
             action.at_trigger},
            {[&] { call("held_action", {type, text("space")}); }, action.at_held},
            {[&] { call("release_action", {text("left_hand_raised"), type, whole(1), text("space")}); },
             action.at_release},
        };
        for (const auto& [step, expected] : steps) {
            // A fresh start before each step keeps the steps independent. The release is therefore
            // tested without a trigger before it, and still sends its key or click.
            start_with_triggers(testing::body_handler_triggers);
            step();
            finish();
            EXPECT_EQ(inputs(), expected);
        }
    }
}

// A clear accounts for two updates, the reset circles and then an empty object that hides them.
// The nine expected entries are: reset, left on with 2; reset, empty; reset from the request;
// reset, empty; right on with 1; reset.
TEST_F(ExtremityActionsTest, AClearHidesTheCirclesUntilTheNextRequest) {
    call("trigger_action", {text("left_hand_raised"), text("key_press"), whole(2)});
    call("clear_extremity_circles", {});
    function("ExtremityActions", "held_action");
    function("ExtremityActions", "held_action");  // shown already: nothing
    call("clear_extremity_circles", {});
    // A trigger while hidden shows them all; the next request still resets them.
    call("trigger_action", {text("right_hand_raised"), text("key_press"), whole(1)});
    // The unknown name is refused, yet the request has already reset the circles, which gives the
    // last entry of the list.
    EXPECT_THROW(function("ExtremityActions", "clear"), RuntimeError);
    EXPECT_EQ(circle_updates(),
              (std::vector<Json>{reset_circles, circles(true, 2), reset_circles, Json::object(), reset_circles,
                                 reset_circles, Json::object(), circles(false, 0, true, 1), reset_circles}));
}

// The name decides only about the circle. The key or click still goes out, so space_down and
// left_click are both expected although neither name has a circle.
TEST_F(ExtremityActionsTest, ANameThatIsNoActivatedTriggerIsIgnoredWithADiagnosticLine) {
    call("trigger_action", {text("right_ankle_kick"), text("key_down"), whole(0), text("space")});
    call("release_action", {text("nose"), text("left_click"), whole(1)});
    finish();
    EXPECT_EQ(circle_updates(), std::vector<Json>{reset_circles});
    EXPECT_EQ(inputs(), (std::vector<RecordedCall>{space_down, left_click}));
    // From here on this variable hides the text() helper, so calls that need the helper have to
    // stand above it.
    const std::string text = diagnostics.str();
    EXPECT_NE(text.find("ExtremityActions: \"right_ankle_kick\" is not an activated extremity trigger; no circle "
                        "changes\nExtremityActions: \"nose\" is not an activated extremity trigger; no circle changes\n"),
              std::string::npos)
        << text;
}

// With no activated trigger the circle data is an empty object even when shown. The four updates
// are one from the first request, two from the clear and one from the request after it; the
// trigger call itself adds none.
TEST_F(ExtremityActionsTest, WithoutActivatedTriggersThereIsNothingToDraw) {
    start_with_triggers(R"({"nose_touch": {"activated": false, "landmark": "nose", "coordinates": [1, 2]}})");
    call("trigger_action", {text("nose_touch"), text("left_click")});
    call("clear_extremity_circles", {});
    function("ExtremityActions", "release_action");
    EXPECT_EQ(circle_updates(), (std::vector<Json>{Json::object(), Json::object(), Json::object(), Json::object()}));
}

TEST_F(ExtremityActionsTest, TriggerSpotsMustBeTwoWholeNumbers) {
    const std::string path = "body_gestures/extremity_triggers/left_hand_raised/coordinates";
    for (const char* coordinates : {"[120]", "[120, 80, 3]", "[120.5, 80]", "\"120, 80\""}) {
        SCOPED_TRACE(coordinates);
        start_with_triggers(R"({"left_hand_raised": {"activated": true, "landmark": "left_wrist", "coordinates": )" +
                            std::string(coordinates) + "}}");
        try {
            function("ExtremityActions", "trigger_action");
            ADD_FAILURE() << "accepted";
        } catch (const ValueError& error) {
            EXPECT_EQ(error.what(), path + " must be two whole numbers [x, y], not " +
                                        Json::parse(coordinates).dump());
        }
    }
    diagnostics.str("");
    start_with_triggers(R"({"left_hand_raised": {"activated": true, "landmark": "left_wrist"}})");
    try {
        function("ExtremityActions", "trigger_action");
        ADD_FAILURE() << "accepted without coordinates";
    } catch (const ConfigPathError& error) {
        EXPECT_EQ(error.what(), path + " does not exist.");
    }
    EXPECT_NE(diagnostics.str().find("Activated extremity triggers: {\"left_hand_raised\""), std::string::npos)
        << "the triggers are listed before their spots are taken";
    EXPECT_TRUE(circle_updates().empty());
}

}  // namespace
}  // namespace corvalo
