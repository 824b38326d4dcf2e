/*
 * Tests how a Model exchanges its events between frames. A switch removes the outgoing events,
 * adds the incoming ones, tells them of gestures already live, and prunes gestures that lost their
 * last event, dropping a module that has no used primitive left. Fake scenes decide which
 * primitives are seen, and fake events write their calls to a shared log that is compared as text.
 * The number of frames in a log entry shows whether a gesture lived on or was made anew.
 */
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/model.hpp"
#include "model_fixture.hpp"
#include "support/error_message.hpp"

namespace corvalo {
namespace {

using testing::CallLog;
using testing::message_of;
using Switching = testing::ModelTest;
using Names = std::vector<std::string>;

// The module must exist before its gestures are added. Here pinch needs only primitive a and fist
// only primitive f, so a test can show each of them separately.
class SwitchingWithHands : public Switching {
protected:
    std::shared_ptr<testing::FakeScene> hands;
    void SetUp() override {
        hands = add_fake_module("hand", {"Left", "Right"});
        model.add_gesture("hand", "pinch", {{"a", true}});
        model.add_gesture("hand", "fist", {{"f", true}});
    }
};

TEST_F(SwitchingWithHands, AKeptEventKeepsItsObjectStateAndGestures) {
    auto kept = event("kept", {"pinch"});
    add_events({{"kept", kept}, {"old", event("old", {"fist"})}});
    hands->show("Left", {{"a", true}, {"f", false}});
    run_frame();

    // Both events use fist, and pinch belongs to the kept event. The count of 2 in the next frame
    // shows that its gesture went on and was not made again.
    model.switch_events({"old"}, {{"new", event("new", {"fist"})}});
    ASSERT_EQ(kept->held().size(), 1u);
    EXPECT_EQ(run_frame(), (CallLog{"kept update pinch=2"}));
}

TEST_F(SwitchingWithHands, ANewEventIsToldOfEveryLiveGesture) {
    add_events({{"tap", event("tap", {"pinch"})}});
    hands->show("Left", {{"a", true}, {"f", true}});
    run_frame();

    // Clearing the log here leaves only the calls made by the switch itself, before another frame
    // runs.
    log->clear();
    auto late = event("late", {"pinch"});
    add_events({{"late", late}});
    // Sorted because the test does not depend on the order in which live gestures are announced.
    std::sort(log->begin(), log->end());
    // The new event is told of the fist too, though it uses only pinch; choosing what to hold is
    // left to the event, which keeps one. Both gestures had one update before, hence frames=1.
    EXPECT_EQ(*log, (CallLog{"late activated fist@Left frames=1", "late activated pinch@Left frames=1"}));
    EXPECT_EQ(late->held().size(), 1u);
    auto calls = run_frame();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (CallLog{"late update pinch=2", "tap update pinch=2"}));
}

TEST_F(SwitchingWithHands, AnEventAddedWithoutLiveGesturesIsActiveOnlyByItsOwnState) {
    auto idle = event("idle", {"pinch"});
    auto exercise = event("exercise", {"fist"});
    // Lets the event count as active while holding no gesture. The idle event has no such state,
    // so only exercise is updated in the frame.
    exercise->active_without_gestures = true;
    add_events({{"idle", idle}, {"exercise", exercise}});
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(run_frame(), (CallLog{"exercise update"}));
}

TEST_F(SwitchingWithHands, RemovingAnActiveEventForceDeactivatesItOnce) {
    add_events({{"tap", event("tap", {"pinch"})}});
    hands->show("Left", {{"a", true}});
    run_frame();
    log->clear();
    model.switch_events({"tap"}, {});
    EXPECT_EQ(*log, (CallLog{"tap force_deactivate"}));
    // The hand still shows a, but no event is left to hear of it.
    EXPECT_EQ(run_frame(), (CallLog{}));
}

TEST_F(SwitchingWithHands, TheSameNameRemovedAndAddedIsANewObject) {
    auto old_tap = event("old", {"pinch"});
    add_events({{"tap", old_tap}});
    hands->show("Left", {{"a", true}});
    run_frame();
    log->clear();
    // Removals come before additions, so a name can be reused in one switch. The pinch is needed
    // again by the incoming event and stays live: the new object is told of it at frames=1 and
    // sees 2 in the next frame.
    model.switch_events({"tap"}, {{"tap", event("new", {"pinch"})}});
    EXPECT_EQ(*log, (CallLog{"old force_deactivate", "new activated pinch@Left frames=1"}));
    EXPECT_EQ(run_frame(), (CallLog{"new update pinch=2"}));
}

TEST_F(SwitchingWithHands, AGestureSharedByOutgoingAndIncomingEventsStaysLive) {
    add_events({{"old", event("old", {"pinch"})}});
    hands->show("Left", {{"a", true}});
    run_frame();
    // Pruning has to take the incoming events into account. If pinch were pruned with the old
    // event, its count would start again and the module might go with it.
    model.switch_events({"old"}, {{"new", event("new", {"pinch"})}});
    EXPECT_EQ(module_names(), (Names{"hand"}));
    EXPECT_EQ(run_frame(), (CallLog{"new update pinch=2"}));
}

TEST_F(SwitchingWithHands, PruningTheLastGestureDropsTheModuleAndLiveGesturesEndSilently) {
    add_events({{"tap", event("tap", {"pinch"})}, {"grab", event("grab", {"fist"})}});
    hands->show("Left", {{"a", true}, {"f", false}});
    run_frame();
    // Takes fist away but leaves pinch in use, so the module stays. Removing tap next takes the
    // last used gesture, and the module goes too.
    model.switch_events({"grab"}, {});
    EXPECT_EQ(module_names(), (Names{"hand"}));
    model.switch_events({"tap"}, {});
    EXPECT_TRUE(module_names().empty());
    EXPECT_EQ(run_frame(), (CallLog{})) << "the live pinch ends without any event being told";

    // The dropped module is unknown to the model now, so it has to be added again before its
    // gestures.
    EXPECT_THROW(model.add_gesture("hand", "pinch", {{"a", true}}), RuntimeError);
    auto scene = add_fake_module("hand", {"Left", "Right"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    add_events({{"tap", event("tap", {"pinch"})}});
    scene->show("Left", {{"a", true}});
    // The gesture is announced when it is made, before its first update, hence frames=0 and then
    // 1. A gesture that had lived on would show a higher count.
    EXPECT_EQ(run_frame(), (CallLog{"tap activated pinch@Left frames=0", "tap update pinch=1"}))
        << "a new module starts without positions";
}

TEST_F(SwitchingWithHands, AddGestureTwiceKeepsTheFirst) {
    auto head = add_fake_module("head", {"head"});
    // Gesture names are unique across modules: pinch already belongs to the hand from SetUp, so
    // neither of these two calls changes it, whichever module it names.
    model.add_gesture("head", "pinch", {{"x", true}});
    model.add_gesture("hand", "pinch", {{"x", true}});
    auto tap = event("tap", {"pinch"});
    add_events({{"tap", tap}});
    head->show("head", {{"x", true}});
    hands->show("Left", {{"a", true}, {"x", true}});
    run_frame();
    // A module without gestures is not asked to detect, so its body part is missing from the
    // result below as well.
    EXPECT_EQ(head->detections, 0) << "the head module received no gesture";
    ASSERT_EQ(tap->held().size(), 1u);
    EXPECT_EQ(tap->held()[0]->get_bodypart_name(), "Left");
    EXPECT_EQ(model.process_frame(frame).get_bodyparts(), (Names{"Left"}));
}

TEST_F(SwitchingWithHands, AnEmptySwitchChangesNothing) {
    add_events({{"tap", event("tap", {"pinch"})}});
    hands->show("Left", {{"a", true}});
    run_frame();
    model.switch_events({}, {});
    EXPECT_EQ(module_names(), (Names{"hand"}));
    // The count goes on from 1 to 2, so the live gesture was not touched.
    EXPECT_EQ(run_frame(), (CallLog{"tap update pinch=2"}));
}

TEST_F(SwitchingWithHands, ErrorMessages) {
    add_events({{"tap", event("tap", {"pinch"})}});
    EXPECT_EQ(message_of([&] { model.switch_events({"nope"}, {}); }),
              "attempt to remove an event to the module that has not been added: nope");
    // The name decides, not the object: a different event under a name in use is refused unless
    // the same switch removes that name.
    EXPECT_EQ(message_of([&] { model.switch_events({}, {{"tap", event("again", {"pinch"})}}); }),
              "attempt to add an event to the module that has already been added: tap");
    EXPECT_EQ(message_of([&] { model.add_gesture("body", "squat", {{"s", true}}); }),
              "body module not found. Attempt to add a gesture squat to invalid module");
    EXPECT_EQ(message_of([&] { model.remove_gesture("squat"); }),
              "Attempt to remove a gesture that has not been added to the Module: squat");
}

TEST_F(SwitchingWithHands, AFailedSwitchKeepsWhatWasDone) {
    add_events({{"a", event("a", {"pinch"})}, {"b", event("b", {"fist"})}});
    // Additions are made in the order given, so c is in before a is refused. The switch is not
    // rolled back.
    EXPECT_THROW(model.switch_events({}, {{"c", event("c", {"pinch"})}, {"a", event("a2", {"pinch"})}}), RuntimeError);
    log->clear();
    model.switch_events({"c", "b"}, {});
    // No frame has run, so neither event held a gesture, and still both are force-deactivated. The
    // calls come in name order, not in the order of the request.
    EXPECT_EQ(*log, (CallLog{"b force_deactivate", "c force_deactivate"})) << "c was added before the failure";
}

// There is no module here at all. An event may name a gesture that nobody defines, and pruning it
// passes quietly, while a direct remove_gesture with an unknown name throws.
TEST_F(Switching, RemovingTheLastEventOfAnUnheldGestureDoesNotFail) {
    add_events({{"tap", event("tap", {"undefined_gesture"})}});
    EXPECT_NO_THROW(model.switch_events({"tap"}, {}));
    EXPECT_NO_THROW(add_events({{"tap", event("tap", {"undefined_gesture"})}}));
}

TEST_F(Switching, ADroppedModuleTakesItsGesturesWithIt) {
    add_fake_module("hand", {"Left", "Right"});
    // Requires no primitives, so it matches any position but cannot keep its module in use by
    // itself.
    model.add_gesture("hand", "anything", {});
    model.add_gesture("hand", "pinch", {{"a", true}});
    add_events({{"always", event("always", {"anything"})}, {"tap", event("tap", {"pinch"})}});

    // Takes away the only gesture with a primitive, so the module goes although the event always
    // still uses anything.
    model.switch_events({"tap"}, {});
    EXPECT_TRUE(module_names().empty()) << "no used primitive left";
    // Its gesture has already gone with the module, and removing the event must cope with that.
    EXPECT_NO_THROW(model.switch_events({"always"}, {}));

    // The dropped module must have given up its gesture names. Otherwise these additions would be
    // ignored as duplicates, and tap would not be activated below.
    auto scene = add_fake_module("hand", {"Left", "Right"});
    model.add_gesture("hand", "anything", {});
    model.add_gesture("hand", "pinch", {{"a", true}});
    add_events({{"tap", event("tap", {"pinch"})}});
    scene->show("Left", {{"a", true}});
    EXPECT_EQ(run_frame(), (CallLog{"tap activated pinch@Left frames=0", "tap update pinch=1"}));
}

}  // namespace
}  // namespace corvalo
