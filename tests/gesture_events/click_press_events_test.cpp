/*
 * Checks when click, press and release are called as a pinch begins, lasts, ends or is cut short
 * by removing the event. Frames are constants naming what each hand shows, and giving() adds the
 * calls a frame must produce; a frame without it must produce none. The plain event is tested with
 * one hand and with two hands in the same role, the exclusive one with an off hand that can block
 * a click or delay its release. The last tests build events from JSON and from faulty
 * configuration.
 */
#include "gesture_events/click_press_events.hpp"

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
using ClickPress = testing::EventFrames;

// No hand is found at all, whereas hands_open has both hands found and showing nothing. A pinch
// has to end in either case.
const Frame nothing{{}, {}};
const Frame right_pinch{{{"Right", {"pinch"}}}, {}};
const Frame left_pinch{{{"Left", {"pinch"}}}, {}};
const Frame both_pinch{{{"Left", {"pinch"}}, {"Right", {"pinch"}}}, {}};
const Frame hands_open{{{"Left", {}}, {"Right", {}}}, {}};

// The frame is taken by value, so the shared constants keep their empty call lists. giving(frame,
// {}) equals the plain frame and only stresses that no call is expected.
Frame giving(Frame frame, TriggerCalls calls) {
    frame.calls = std::move(calls);
    return frame;
}

const TriggerCalls click{{"click", {}}};
const TriggerCalls press{{"press", {}}};
const TriggerCalls release{{"release", {}}};

// The configured frames_for_press of 3 passes early in the 99 quiet frames and must bring no
// further call. The release is frame 102, the number a failure there would show. The second pinch
// ends because the hand disappears, which releases just as opening it does.
TEST_F(ClickPress, OneClickPerGestureHowLongItIsHeldAndOneReleaseAtItsEnd) {
    add_gestures({"pinch"});
    add_event(std::make_shared<ClickPressEvent>("pinch"), {"click", "release"});
    expect_frames(joined({{nothing, giving(right_pinch, click)}, repeated(right_pinch, 99),
                          {giving(hands_open, release), hands_open, nothing, giving(right_pinch, click),
                           giving(nothing, release)}}));
}

// At most one call starts a gesture, so press is used only when click is unbound. The release does
// not depend on it: with release alone bound, the start is silent and the end still calls.
TEST_F(ClickPress, ClickIsPreferredToPressAndReleaseNeedsNeither) {
    struct Case {
        std::set<std::string> bound;
        TriggerCalls at_start;
        TriggerCalls at_end;
    };
    const std::vector<Case> cases = {
        {{"click", "press", "release"}, click, release},
        {{"press", "release"}, press, release},
        {{"click"}, click, {}},
        {{"press"}, press, {}},
        {{"release"}, {}, release},
        {{}, {}, {}},
    };
    add_gestures({"pinch"});
    for (const auto& binding : cases) {
        SCOPED_TRACE(::testing::PrintToString(binding.bound));
        add_event(std::make_shared<ClickPressEvent>("pinch"), binding.bound);
        expect_frames({giving(right_pinch, binding.at_start), right_pinch, right_pinch,
                       giving(hands_open, binding.at_end), hands_open});
        // The open hand has already ended the pinch, so removal has nothing left to release in any
        // of the bindings.
        EXPECT_EQ(remove_events(), TriggerCalls{});
        add_gestures({"pinch"});  // the removal dropped the gesture with its last event
    }
}

// The pinch began two frames before the event existed, so the event cannot wait to see it begin.
// It goes by the gesture being live and then treats it as its own, including the release.
TEST_F(ClickPress, AnEventAddedWhileItsGestureIsLiveFiresInThatFrame) {
    for (const std::string trigger : {"click", "press"}) {
        SCOPED_TRACE(trigger);
        add_gestures({"pinch"});
        expect_frames({right_pinch, right_pinch});
        add_event(std::make_shared<ClickPressEvent>("pinch"), {trigger, "release"});
        expect_frames({giving(right_pinch, {{trigger, {}}}), right_pinch, giving(hands_open, release)});
        remove_events();
    }
}

// A held click must not outlive its event, but a release without a click would be just as wrong,
// so removal gives one only in the middle case.
TEST_F(ClickPress, RemovalReleasesOnlyWhatIsHeld) {
    struct Case {
        std::string name;
        Frames before;
        TriggerCalls at_removal;
    };
    const std::vector<Case> cases = {
        {"never pinched", {nothing, hands_open}, {}},
        {"clicked and held", {giving(right_pinch, click), right_pinch}, release},
        {"clicked and let go", {giving(right_pinch, click), giving(hands_open, release)}, {}},
    };
    for (const auto& removal : cases) {
        SCOPED_TRACE(removal.name);
        add_gestures({"pinch"});
        add_event(std::make_shared<ClickPressEvent>("pinch"), {"click", "release"});
        expect_frames(removal.before);
        EXPECT_EQ(remove_events(), removal.at_removal);
        // The hand opens after the removal, which would have released the held click. The removed
        // event must stay silent.
        expect_frames({hands_open});
    }
}

// Two hands in the role "hand" do not give two clicks. The right pinch takes the slot and the left
// one joins silently; when the right ends, release is called although the left still pinches, and
// that remaining pinch does not click again. Only a new pinch does. The second half repeats this
// with the hands swapped.
TEST_F(ClickPress, TwoHandsOfOneRoleShareTheSlot) {
    add_gestures({"pinch"});
    add_event(std::make_shared<ClickPressEvent>("pinch"), {"click", "release"}, {{"Left", "hand"}, {"Right", "hand"}});
    expect_frames({giving(right_pinch, click), both_pinch,
                   // the first of the two gestures to end empties the slot
                   giving(left_pinch, release), left_pinch, hands_open,
                   giving(left_pinch, click), giving(both_pinch, {}), giving(right_pinch, release),
                   giving(hands_open, {})});
}

// Only the right hand is mapped to a role, so the left one can pinch freely. Changing from pinch
// to fist ends the pinch, hence a release while the hand still shows a gesture.
TEST_F(ClickPress, GesturesOfOtherBodypartsAndNamesAreIgnored) {
    add_gestures({"pinch", "fist"});
    add_event(std::make_shared<ClickPressEvent>("pinch"), {"click", "release"});
    const Frame left_only{{{"Left", {"pinch", "fist"}}}, {}};
    const Frame right_fist{{{"Right", {"fist"}}}, {}};
    expect_frames({left_only, right_fist, left_only, giving(right_pinch, click), giving(right_fist, release)});
}

// The event is added once per test and kept through all its cases, so each case must end with no
// gesture and no held click for the next to start clean.
class ExclusiveClickPress : public testing::EventFrames {
protected:
    ExclusiveClickPress() {
        add_gestures({"pinch"});
        add_event(std::make_shared<SingleHandExclusiveClickPressEvent>("pinch"), {"click", "release"},
                  {{"Right", "hand"}, {"Left", "off_hand"}});
    }
};

// The block holds whether the off hand pinches first or both begin in one frame, so the outcome
// cannot depend on which hand is handled first. The closing click shows that the block is lifted
// afterwards.
TEST_F(ExclusiveClickPress, TheOffHandsGestureKeepsTheHandFromClicking) {
    expect_frames({// off hand first, then the hand joins
                   left_pinch, both_pinch, left_pinch, both_pinch, hands_open,
                   // both in the same frame
                   both_pinch, both_pinch, hands_open,
                   // the hand alone still clicks
                   giving(right_pinch, click), giving(hands_open, release)});
}

// Once the off hand has shared a pinch, that pinch is spent: the right hand going on alone gives
// no click, however long it lasts. It has to end before the hand can click again, otherwise
// letting go with the off hand would cause a click nobody meant.
TEST_F(ExclusiveClickPress, AGestureSharedWithTheOffHandNeverClicksWhenTheOffHandLetsGoFirst) {
    struct Case {
        std::string name;
        Frames frames;
    };
    const std::vector<Case> cases = {
        {"both begin together", {both_pinch, both_pinch, right_pinch, right_pinch, hands_open}},
        {"the hand joins the off hand's gesture", {left_pinch, both_pinch, right_pinch, right_pinch, hands_open}},
        {"the off hand comes back", {both_pinch, right_pinch, both_pinch, right_pinch, nothing}},
    };
    for (const auto& shared : cases) {
        SCOPED_TRACE(shared.name);
        expect_frames(shared.frames);
        // a gesture begun anew by the hand alone clicks
        expect_frames({giving(right_pinch, click), giving(hands_open, release)});
    }
}

// Here the click comes before the off hand joins, so a release is owed. It is held back while the
// off hand pinches and is called once, in the frame where neither hand pinches any more.
TEST_F(ExclusiveClickPress, TheOffHandPostponesTheRelease) {
    struct Case {
        std::string name;
        Frames frames;
    };
    const std::vector<Case> cases = {
        {"hand lets go first: release when the off hand lets go",
         {giving(right_pinch, click), both_pinch, left_pinch, left_pinch, giving(hands_open, release)}},
        {"off hand lets go first: release when the hand lets go",
         {giving(right_pinch, click), both_pinch, right_pinch, right_pinch, giving(hands_open, release)}},
        {"a new gesture of the hand while inactive gives no click, its end the release",
         {giving(right_pinch, click), both_pinch, left_pinch, both_pinch, right_pinch, right_pinch,
          giving(hands_open, release)}},
    };
    for (const auto& postponed : cases) {
        SCOPED_TRACE(postponed.name);
        expect_frames(postponed.frames);
        // The first open frame checks that the release is not repeated, and the new click that the
        // event works normally again.
        expect_frames({hands_open, giving(right_pinch, click), giving(hands_open, release)});
    }
}

// The off hand is delaying the release at this point. Removal does not wait for it, since no later
// frame could deliver the call.
TEST_F(ExclusiveClickPress, RemovalWhileInactiveReleasesTheHeldClick) {
    expect_frames({giving(right_pinch, click), both_pinch});
    EXPECT_EQ(remove_events(), release);
}

TEST(ClickPressEventClass, RolesAndConfiguration) {
    testing::TemporaryDataFolder folder;
    // These tests have no fixture to write the configuration, and building an event reads
    // frames_for_press, so the file must exist before the first create.
    folder.write("config.json", R"({"events": {"click_press": {"frames_for_press": 3}}})");
    const GestureEvents registry;
    const EventClass& plain = registry.get_event("ClickPressEvent");
    const auto pinch = plain.create("ClickPressEvent", Json::parse(R"({"gesture_type": "pinch"})"));
    EXPECT_EQ(pinch->get_all_used_gestures(), NameSet{"pinch"});
    EXPECT_EQ(pinch->get_event_trigger_types(), (NameSet{"click", "press", "release"}));
    EXPECT_EQ(pinch->get_bodypart_types(), NameSet{"hand"});
    // The extra role is added to "hand" and does not replace it.
    const auto wider = plain.create(
        "ClickPressEvent", Json::parse(R"({"gesture_type": "pinch", "additional_bodypart_types": ["off_hand"]})"));
    EXPECT_EQ(wider->get_bodypart_types(), (NameSet{"hand", "off_hand"}));

    const EventClass& exclusive = registry.get_event("SingleHandExclusiveClickPressEvent");
    EXPECT_EQ(exclusive.bodypart_types, (NameSet{"hand", "off_hand"}));
    const auto event =
        exclusive.create("SingleHandExclusiveClickPressEvent", Json::parse(R"({"gesture_type": "pinch"})"));
    EXPECT_EQ(event->get_bodypart_types(), (NameSet{"hand", "off_hand"}));
    // Both roles must be filled: with no off hand mapped, the exclusive event refuses the body
    // parts.
    EXPECT_THROW(event->set_bodypart_names({{"Right", "hand"}}), RuntimeError);
    EXPECT_NO_THROW(event->set_bodypart_names({{"Right", "hand"}, {"Left", "off_hand"}}));

    // A missing gesture, one that is not text and an unknown argument are each a TypeError.
    for (const char* args : {R"({})", R"({"gesture_type": 3})", R"({"gesture_type": "pinch", "key": "a"})"}) {
        EXPECT_THROW(plain.create("ClickPressEvent", Json::parse(args)), TypeError) << args;
    }
    // The exclusive class fixes its roles itself, so the argument is refused even when its list is
    // empty.
    EXPECT_THROW(exclusive.create("SingleHandExclusiveClickPressEvent",
                                  Json::parse(R"({"gesture_type": "pinch", "additional_bodypart_types": []})")),
                 TypeError);
}

// The value is read when the event is built, so a faulty configuration shows up there and not in
// the middle of a run.
TEST(ClickPressEventClass, FramesForPressMustBeAWholeNumberAtItsPath) {
    testing::TemporaryDataFolder folder;
    const std::string path = "events/click_press/frames_for_press";
    folder.write("config.json", R"({"events": {}})");
    try {
        ClickPressEvent("pinch");
        ADD_FAILURE() << "built without " << path;
    } catch (const ConfigPathError& error) {
        // click_press itself is missing, yet the message gives the full path down to the value,
        // which tells the user what to add.
        EXPECT_EQ(error.what(), path + " does not exist.");
    }
    // The failed build has already read the configuration. The reset makes the next one read the
    // file written below.
    Config::_reset();
    folder.write("config.json", R"({"events": {"click_press": {"frames_for_press": "3"}}})");
    try {
        SingleHandExclusiveClickPressEvent("pinch");
        ADD_FAILURE() << "built with text at " << path;
    } catch (const TypeError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace corvalo
