/*
 * Plays scripted frames to GesturesActiveEvent and checks in which frame its "active" call comes.
 * Each Frame constant states the gestures shown per body part and the calls expected; giving()
 * adds the expected call to a copy, and joined() and repeated() string frames into sequences for
 * expect_frames. The fixture registers the gestures first, then add_combination binds an event to
 * the hands' roles before the frames run. The last test instead takes the class from the registry
 * and checks how JSON arguments become roles and gestures.
 */
#include "gesture_events/gesture_combination_event.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "event_frames.hpp"

namespace corvalo {
namespace {

using testing::Frame;
using testing::Frames;
using testing::TriggerCalls;
using testing::joined;
using testing::repeated;

const TriggerCalls active{{"active", {}}};
const BodypartNames two_hands = {{"Right", "dom_hand"}, {"Left", "off_hand"}};

const Frame no_hands{{}, {}};
const Frame right_fist{{{"Right", {"fist"}}}, {}};
const Frame both_fists{{{"Right", {"fist"}}, {"Left", {"fist"}}}, {}};
// The left hand is in view without a gesture here, while in right_fist it is missing altogether; a
// wanted absence has to hold in both.
const Frame right_fist_left_open{{{"Right", {"fist"}}, {"Left", {}}}, {}};

Frame giving(Frame frame, TriggerCalls calls) {
    frame.calls = std::move(calls);
    return frame;
}

class GesturesActive : public testing::EventFrames {
protected:
    GesturesActive() { add_gestures({"fist", "open"}); }

    void add_combination(const DesiredGestureStates& desired, std::int64_t frames_nr,
                         const std::set<std::string>& bound = {"active"}) {
        add_event(std::make_shared<GesturesActiveEvent>(desired, frames_nr), bound, two_hands);
    }
};

const DesiredGestureStates two_fists = {{"dom_hand", {{"fist", true}}}, {"off_hand", {{"fist", true}}}};

// With a count of 3 the call comes in the third both_fists frame, and the 20 held frames after it
// stay silent. Two frames, a break and three more give one call, since the count starts again from
// 1.
TEST_F(GesturesActive, FiresOnceInTheFrameNrthFrameOfTheCombinationAndAgainWhenItFormsAnew) {
    struct Case {
        std::int64_t frames_nr;
        Frames frames;
    };
    const std::vector<Case> cases = {
        {1, joined({{right_fist, right_fist, giving(both_fists, active)}, repeated(both_fists, 20),
                    {right_fist, giving(both_fists, active), both_fists}})},
        {3, joined({{right_fist, both_fists, both_fists, giving(both_fists, active)}, repeated(both_fists, 20),
                    // broken before its third frame: nothing
                    {right_fist, both_fists, both_fists, right_fist, no_hands},
                    {both_fists, both_fists, giving(both_fists, active)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames_nr);
        add_combination(two_fists, c.frames_nr);
        expect_frames(c.frames);
        EXPECT_EQ(remove_events(), TriggerCalls{});
        add_gestures({"fist", "open"});
        // The last frame of each case holds both fists. An empty frame ends them, so the next
        // combination forms from nothing; if it were already held when added, it would not fire.
        expect_frames({no_hands});
    }
}

// Counts of 0 and -2 stay silent through ten held frames and a second forming; a combination that
// wants nothing does too, even at a count of 1.
TEST_F(GesturesActive, ACountOfZeroOrBelowOrAnEmptyCombinationNeverFires) {
    add_combination(two_fists, 0);
    add_combination(two_fists, -2);
    add_event(std::make_shared<GesturesActiveEvent>(DesiredGestureStates{}, 1), {"active"}, {{"Right", "hand"}});
    expect_frames(joined({{right_fist}, repeated(both_fists, 10), {no_hands, both_fists}}));
}

// With a count of 2, the second right_fist frame fires although the left hand was never seen.
// After the left fist ends, its first absent frame counts as 1 and the next one fires. The left
// hand leaving the view later does not restart the count.
TEST_F(GesturesActive, AWantedAbsenceCountsFromTheFrameItsGestureEnded) {
    add_combination({{"dom_hand", {{"fist", true}}}, {"off_hand", {{"fist", false}}}}, 2);
    expect_frames(joined({// the left hand never fisted: the right fist's frames count
                          {right_fist, giving(right_fist, active)},
                          repeated(right_fist_left_open, 5),
                          // the left fist breaks the combination; its end forms it again
                          {both_fists, both_fists, right_fist_left_open, giving(right_fist_left_open, active)},
                          repeated(right_fist, 5)}));
}

// The fist ends in the right_open frame, but open is then live, so counting starts at the first
// no_hands frame and the third one fires. Counting from the end of the fist would fire one frame
// early.
TEST_F(GesturesActive, ACombinationOfAbsencesOnlyCountsFromTheLastEnd) {
    add_combination({{"dom_hand", {{"fist", false}, {"open", false}}}}, 3);
    const Frame right_open{{{"Right", {"open"}}}, {}};
    expect_frames(joined({repeated(no_hands, 5),  // nothing ended yet: not active
                          {right_fist, right_fist, right_open, no_hands, no_hands, giving(no_hands, active)},
                          repeated(no_hands, 5), {right_open, no_hands, no_hands, giving(no_hands, active)}}));
}

TEST_F(GesturesActive, AddedWhileTheCombinationIsHeldItWaitsForTheCombinationToFormAnew) {
    expect_frames(repeated(both_fists, 5));
    add_combination(two_fists, 3);
    expect_frames(joined({repeated(both_fists, 10), {right_fist, both_fists, both_fists, giving(both_fists, active)}}));
}

TEST_F(GesturesActive, AnUnboundTriggerIsSkipped) {
    add_combination(two_fists, 1, {});
    expect_frames({right_fist, both_fists, both_fists});
    EXPECT_EQ(remove_events(), TriggerCalls{});
}

TEST_F(GesturesActive, GesturesOfUnmappedBodypartsAreIgnored) {
    add_event(std::make_shared<GesturesActiveEvent>(DesiredGestureStates{{"hand", {{"fist", true}}}}, 1), {"active"},
              {{"Left", "hand"}});
    expect_frames({right_fist, right_fist, giving(both_fists, active), right_fist_left_open});
}

TEST(GesturesActiveEventClass, RolesAndGesturesComeFromTheArguments) {
    const GestureEvents registry;
    const EventClass& combination = registry.get_event("GesturesActiveEvent");
    EXPECT_EQ(combination.trigger_types, NameSet{"active"});
    // The class names no fixed roles, because they come from the keys of desired_gesture_states.
    EXPECT_EQ(combination.bodypart_types, std::nullopt);
    const auto event = combination.create(
        "GesturesActiveEvent",
        Json::parse(R"({"desired_gesture_states": {"dom_hand": {"fist": true, "open": false},
                                                    "head": {"smile": true, "fist": true}}, "frames_nr": 4})"));
    // A gesture wanted absent is used as well, and fist, wanted by two roles, appears once.
    EXPECT_EQ(event->get_all_used_gestures(), (NameSet{"fist", "open", "smile"}));
    EXPECT_EQ(event->get_bodypart_types(), (NameSet{"dom_hand", "head"}));
    // Each role needs a body part: "head" is left unmapped in the first call, and the event
    // refuses it.
    EXPECT_THROW(event->set_bodypart_names({{"Right", "dom_hand"}}), RuntimeError);
    EXPECT_NO_THROW(event->set_bodypart_names({{"Right", "dom_hand"}, {"head", "head"}}));

    for (const char* args : {R"({})", R"({"frames_nr": 2})", R"({"desired_gesture_states": {}, "frames": 2})",
                             R"({"desired_gesture_states": {"hand": {"fist": 1}}})",
                             R"({"desired_gesture_states": {"hand": ["fist"]}})",
                             R"({"desired_gesture_states": {}, "frames_nr": 1.5})"}) {
        EXPECT_THROW(combination.create("GesturesActiveEvent", Json::parse(args)), TypeError) << args;
    }
}

}  // namespace
}  // namespace corvalo
