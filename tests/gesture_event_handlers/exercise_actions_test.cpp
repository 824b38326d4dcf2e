/*
 * These tests call the exercise functions with trigger arguments and check three results: the keys
 * and clicks sent, the lines written and the tallies shown on the overlay. The inputs come from a
 * worker, so finish() has to precede the checks on them. The tally is state shared by the
 * functions: triggers change it, a clear hides it, and a later request for a function shows it
 * again at zero. Calling a function that is already bound does not reset it in this way, so the
 * tests keep requests and calls apart.
 */
#include "gesture_event_handlers/exercise_actions.hpp"

#include <gtest/gtest.h>

#include "body_handler_fixture.hpp"
#include "core/errors.hpp"

namespace corvalo {
namespace {

using recording::RecordedCall;
using testing::left_click;
using testing::right_click;
using testing::space_down;
using testing::space_up;
using testing::text;
using testing::whole;

class ExerciseActionsTest : public testing::BodyHandlerTest {
protected:
    // Repeated calls of one name do not act as new requests: after a clear, a second call leaves
    // the tally hidden or unreset, whereas function() brings it back at zero.
    void call(const std::string& function_name, const TriggerArguments& args) {
        bound_function("ExerciseActions", function_name)(args);
    }
    // Returns the updates in the order they were sent. The key must be spelled exactly as the
    // updates carry it.
    std::vector<Json> tallies() const { return overlay_updates("exercise_display_element", "exericses_repeats_dict"); }
};

TEST_F(ExerciseActionsTest, KeysAndClicksFollowTheActionTypeAndTheMatchingCount) {
    struct Case {
        std::string function_name;
        TriggerArguments args;
        std::vector<RecordedCall> inputs;
        std::string lines;
    };
    const TriggerValue space = text("space");
    // A trigger sends its input only when its flag is true, but writes TRIGGERED either way, even
    // for the unknown type "jump". held_action acts for key_down alone and writes nothing.
    // release_action writes RELEASED in each of its cases, yet lets the key up only for key_down,
    // since the other types leave no key held.
    const std::vector<Case> cases = {
        {"trigger_action", {text("squating"), true, text("key_press"), whole(1), space}, {space_down, space_up},
         "TRIGGERED\n"},
        {"trigger_action", {text("squating"), true, text("key_down"), whole(1), space}, {space_down}, "TRIGGERED\n"},
        {"trigger_action", {text("squating"), true, text("left_click"), whole(1), space}, {left_click}, "TRIGGERED\n"},
        {"trigger_action", {text("squating"), true, text("right_click"), whole(1), space}, {right_click},
         "TRIGGERED\n"},
        {"trigger_action", {text("squating"), true, text("jump"), whole(1), space}, {}, "TRIGGERED\n"},
        {"trigger_action", {text("squating"), false, text("key_press"), whole(1), space}, {}, "TRIGGERED\n"},
        {"trigger_action", {text("squating"), false, text("left_click"), whole(1), space}, {}, "TRIGGERED\n"},
        {"held_action", {true, text("key_down"), space}, {space_down}, ""},
        {"held_action", {false, text("key_down"), space}, {}, ""},
        {"held_action", {true, text("key_press"), space}, {}, ""},
        {"held_action", {true, text("left_click"), space}, {}, ""},
        {"release_action", {false, text("key_down"), whole(1), space}, {space_up}, "RELEASED\n"},
        {"release_action", {true, text("key_press"), whole(1), space}, {}, "RELEASED\n"},
        {"release_action", {true, text("left_click"), whole(1), space}, {}, "RELEASED\n"},
        {"release_action", {true, text("right_click"), whole(1), space}, {}, "RELEASED\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& action = cases[i];
        SCOPED_TRACE("case " + std::to_string(i + 1) + ": " + action.function_name);
        // A fresh start for each case, with the text emptied afterwards, so that only the call's
        // own lines are compared.
        start_with_triggers("{}");
        diagnostics.str("");
        call(action.function_name, action.args);
        // Joins the worker first, so that the inputs and lines are complete.
        finish();
        EXPECT_EQ(inputs(), action.inputs);
        EXPECT_EQ(diagnostics.str(), action.lines);
    }
}

TEST_F(ExerciseActionsTest, TheTallyShowsTheLastCountsAndComesBackAtZeroAfterAClear) {
    // The request behind this first call shows the tally at zero, and the call then sets squating
    // to 3. The count given replaces the old value; it is not added to it.
    call("trigger_action", {text("squating"), false, text("key_press"), whole(3), text("space")});
    // jumping is not in the starting tally and is added by its first trigger.
    call("trigger_action", {text("jumping"), false, text("key_press"), whole(1), text("space")});
    call("clear_exercise_display", {});
    // A second clear sends an empty tally again, although nothing is shown.
    call("clear_exercise_display", {});
    // A trigger while hidden shows the tally again; the next request still resets it.
    call("trigger_action", {text("walking"), false, text("key_press"), whole(2), text("space")});
    // A new request after a clear, so the counts go back to the two starting entries and jumping
    // disappears, even though the trigger above had already made the tally visible.
    function("ExerciseActions", "held_action");
    function("ExerciseActions", "release_action");  // shown already: nothing
    call("clear_exercise_display", {});
    function("ExerciseActions", "held_action");
    EXPECT_EQ(tallies(), (std::vector<Json>{
                             Json::parse(R"({"squating": 0, "walking": 0})"),
                             Json::parse(R"({"squating": 3, "walking": 0})"),
                             Json::parse(R"({"squating": 3, "walking": 0, "jumping": 1})"),
                             Json::object(),
                             Json::object(),
                             Json::parse(R"({"squating": 3, "walking": 2, "jumping": 1})"),
                             Json::parse(R"({"squating": 0, "walking": 0})"),
                             Json::object(),
                             Json::parse(R"({"squating": 0, "walking": 0})"),
                         }));
}

TEST_F(ExerciseActionsTest, TheRegistryMakesOneHandlerAndChecksNamesAndArguments) {
    // The count and the key are left out. The missing count shows as 0 for walking, and the
    // missing key stops the press with a line instead of an exception.
    call("trigger_action", {text("walking"), true, text("key_press")});
    call("clear_exercise_display", {});
    try {
        function("ExerciseActions", "clear");
        ADD_FAILURE() << "clear was accepted";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Attempt to get an undefined event handler function:clear from ExerciseActions");
    }
    // Text where the flag belongs is a type error, and so is a list with too few arguments, as in
    // the next check.
    EXPECT_THROW(call("held_action", {text("yes"), text("key_down")}), TypeError);
    EXPECT_THROW(call("release_action", {true}), TypeError);
    finish();
    // The refused request still brought the tally back.
    EXPECT_EQ(tallies(), (std::vector<Json>{Json::parse(R"({"squating": 0, "walking": 0})"),
                                            Json::parse(R"({"squating": 0, "walking": 0})"), Json::object(),
                                            Json::parse(R"({"squating": 0, "walking": 0})")}));
    // The requests in this test, the refused one included, share one handler and so one platform.
    EXPECT_EQ(platform_requests, 1);
    EXPECT_EQ(diagnostics.str(),
              "TRIGGERED\nExerciseActions: key_press of no key stopped: the event definition gives no key\n");
    EXPECT_TRUE(inputs().empty());
}

}  // namespace
}  // namespace corvalo
