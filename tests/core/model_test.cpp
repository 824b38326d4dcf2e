/*
 * Runs whole frames through the model with fake modules and fake events, and checks what the model
 * returns and what it tells the events. A test scripts a module's scene with show and hide, adds
 * gestures and events, then runs a frame. A scene keeps its script until the test changes it, so
 * two frames in a row see the same pose and a gesture lives on. The order of lines in the log is
 * part of the result: notifications come before the updates of the same frame. With one module an
 * error leaves process_frame; with two it ends up in the diagnostics text.
 */
#include "core/model.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "model_fixture.hpp"

namespace corvalo {
namespace {

using testing::CallLog;
using testing::FakeEvent;
using FramePass = testing::ModelTest;
using Names = std::vector<std::string>;

// Active once it has been told that a gesture ended, inactive once told that one began.
class ActiveAfterReleaseEvent : public FakeEvent {
public:
    using FakeEvent::FakeEvent;
    // The base class writes the log line, so it must still be called. Clearing the flag here makes
    // get_state false before the model chooses which events to update, so the frame of the
    // activation logs no update.
    void notify_gesture_activated(const std::shared_ptr<const Gesture>& gesture) override {
        FakeEvent::notify_gesture_activated(gesture);
        released_ = false;
    }
    void notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture) override {
        FakeEvent::notify_gesture_deactivated(gesture);
        released_ = true;
    }
    bool get_state() const override { return released_; }

private:
    // Starts false, so the event stays inactive until a first gesture has ended.
    bool released_ = false;
};

TEST_F(FramePass, NoModuleStillUpdatesActiveEvents) {
    auto exercise = event("exercise", {"squat"});
    // A fake event that holds no gesture is otherwise inactive and would get no update, which
    // would leave the log empty.
    exercise->active_without_gestures = true;
    add_events({{"exercise", exercise}});
    EXPECT_TRUE(model.process_frame(frame).get_bodyparts().empty());
    EXPECT_EQ(run_frame(), (CallLog{"exercise update"}));
}

TEST_F(FramePass, OneModuleRunsInlineOnTheFrameItself) {
    auto scene = add_fake_module("hand", {"Left", "Right"});
    // The gesture is needed although no event uses it: a module without gestures does not run its
    // detector, and no body part would be found.
    model.add_gesture("hand", "pinch", {{"a", true}});
    scene->show("Right", {{"a", true}});
    const RawData data = model.process_frame(frame);
    EXPECT_EQ(data.get_bodyparts(), (Names{"Right"}));
    // Compares the addresses of the pixel buffers, not their contents, so a copy with equal pixels
    // would fail here.
    EXPECT_EQ(scene->last_image_pixels, frame.data);
}

TEST_F(FramePass, TwoModulesRunOnCopiesAndMergeInModuleOrder) {
    auto hands = add_fake_module("hand", {"Left", "Right"});
    auto head = add_fake_module("head", {"head"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    model.add_gesture("head", "smile", {{"s", true}});
    head->show("head", {{"s", true}});
    hands->show("Left", {{"a", true}});
    // A plain cv::Mat copy would share its pixels with frame and could not show a change, hence
    // the clone. The infinity norm below is the largest difference of a single value, so 0.0 means
    // that none differs.
    const cv::Mat original = frame.clone();

    const RawData data = model.process_frame(frame);
    // The parts follow the order in which the modules were added, not the order in which their
    // workers finish or their scenes were scripted.
    EXPECT_EQ(data.get_bodyparts(), (Names{"Left", "head"}));
    EXPECT_NE(hands->last_image_pixels, frame.data);
    EXPECT_NE(head->last_image_pixels, frame.data);
    EXPECT_NE(hands->last_image_pixels, head->last_image_pixels);
    EXPECT_EQ(cv::norm(frame, original, cv::NORM_INF), 0.0);
}

TEST_F(FramePass, AModuleWithoutGesturesRunsBesideAnotherAndGivesNothing) {
    auto hands = add_fake_module("hand", {"Left", "Right"});
    auto idle = add_fake_module("body", {"body"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    hands->show("Left", {{"a", true}});
    idle->show("body", {{"b", true}});
    auto tap = event("tap", {"pinch"});
    add_events({{"tap", tap}});
    EXPECT_EQ(model.process_frame(frame).get_bodyparts(), (Names{"Left"}));
    // The scene does show a body, so zero detections can only come from the module having no
    // gestures.
    EXPECT_EQ(idle->detections, 0);
    EXPECT_EQ(tap->held().size(), 1u);
}

TEST_F(FramePass, ANewGestureIsToldThenUpdatedThenItsEventUpdated) {
    auto scene = add_fake_module("hand", {"Left", "Right"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    add_events({{"tap", event("tap", {"pinch"})}});
    scene->show("Left", {{"a", true}});
    // The event is told first, while the gesture has counted no frame; then the gesture is updated
    // to 1, and the event's update already sees pinch=1.
    EXPECT_EQ(run_frame(), (CallLog{"tap activated pinch@Left frames=0", "tap update pinch=1"}));
    EXPECT_EQ(run_frame(), (CallLog{"tap update pinch=2"}));
    scene->show("Left", {{"a", false}});
    // The frame in which the pose is found to be gone is counted as well: 1, 2, then 3 at the
    // deactivation.
    EXPECT_EQ(run_frame(), (CallLog{"tap deactivated pinch@Left frames=3"}))
        << "an event made inactive by a notification is not updated in that frame";
}

TEST_F(FramePass, LeftAndRightBeginInTheSameFrame) {
    auto scene = add_fake_module("hand", {"Left", "Right"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    auto tap = event("tap", {"pinch"});
    add_events({{"tap", tap}});
    scene->show("Left", {{"a", true}});
    scene->show("Right", {{"a", true}});
    model.process_frame(frame);
    ASSERT_EQ(tap->held().size(), 2u);
    // Both gestures are named pinch and differ by body part. Testing for inequality leaves the
    // order in which the event holds them open.
    EXPECT_NE(tap->held()[0]->get_bodypart_name(), tap->held()[1]->get_bodypart_name());
}

TEST_F(FramePass, AnEventActivatedByAGestureEndIsUpdatedInThatFrame) {
    auto scene = add_fake_module("hand", {"Left", "Right"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    add_events({{"idle", std::make_shared<ActiveAfterReleaseEvent>("idle", NameSet{"pinch"}, log)}});
    scene->show("Left", {{"a", true}});
    EXPECT_EQ(run_frame(), (CallLog{"idle activated pinch@Left frames=0"}));
    scene->hide("Left");
    // Hiding the hand ends the gesture in its second frame. The notification sets the flag before
    // events are chosen for update, so the update follows at once, with no gesture left to list.
    EXPECT_EQ(run_frame(), (CallLog{"idle deactivated pinch@Left frames=2", "idle update"}));
}

TEST_F(FramePass, AnEventThatDropsItselfIsNotUpdatedUntilNotified) {
    auto scene = add_fake_module("hand", {"Left", "Right"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    model.add_gesture("hand", "fist", {{"f", true}});
    auto tap = event("tap", {"pinch", "fist"});
    // The first update is still logged; it is the one that makes the event inactive, so the next
    // frame logs nothing.
    tap->drop_on_next_update = true;
    add_events({{"tap", tap}});
    scene->show("Left", {{"a", true}, {"f", false}});
    EXPECT_EQ(run_frame(), (CallLog{"tap activated pinch@Left frames=0", "tap update pinch=1"}));
    EXPECT_EQ(run_frame(), (CallLog{}));
    scene->show("Left", {{"a", true}, {"f", true}});
    // The new fist makes the event active again. pinch=3 shows that the gesture went on being
    // counted in the second frame, when its event was not updated.
    EXPECT_EQ(run_frame(), (CallLog{"tap activated fist@Left frames=0", "tap update pinch=3 fist=1"}));
}

TEST_F(FramePass, ALiveGestureWithoutEventsEndsSilently) {
    auto scene = add_fake_module("hand", {"Left", "Right"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    model.add_gesture("hand", "fist", {{"f", true}});
    // The event asks for fist alone, so pinch begins and ends with nobody to tell.
    add_events({{"tap", event("tap", {"fist"})}});
    scene->show("Left", {{"a", true}, {"f", false}});
    EXPECT_EQ(run_frame(), (CallLog{}));
    scene->show("Left", {{"a", false}, {"f", false}});
    EXPECT_EQ(run_frame(), (CallLog{}));
}

TEST_F(FramePass, AFailingWorkerLosesOnlyItsOwnGestures) {
    auto hands = add_fake_module("hand", {"Left", "Right"});
    auto head = add_fake_module("head", {"head"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    model.add_gesture("head", "smile", {{"s", true}});
    auto tap = event("tap", {"pinch", "smile"});
    add_events({{"tap", tap}});
    hands->show("Left", {{"a", true}});
    hands->failure = "hand model broke";
    head->show("head", {{"s", true}});

    RawData data;
    ASSERT_NO_THROW(data = model.process_frame(frame));
    EXPECT_EQ(data.get_bodyparts(), (Names{"Left", "head"})) << "landmarks written before the error merge";
    // The failing module hands back no gestures, so pinch is missing even though its landmarks are
    // in the data.
    ASSERT_EQ(tap->held().size(), 1u);
    EXPECT_EQ(tap->held()[0]->get_name(), "smile");
    EXPECT_NE(diagnostics.str().find("hand model broke"), std::string::npos);
    EXPECT_NE(diagnostics.str().find("hand module"), std::string::npos);

    hands->failure.clear();
    // A gesture is tested again only when one of its primitives changes, so a goes to false for
    // one frame and back to true in the next. Pinch then joins smile, which is still held, and
    // makes two.
    hands->show("Left", {{"a", false}});
    model.process_frame(frame);
    hands->show("Left", {{"a", true}});
    model.process_frame(frame);
    EXPECT_EQ(tap->held().size(), 2u) << "the module runs again in later frames";
}

TEST_F(FramePass, AWorkerErrorWithoutMessageIsStillReported) {
    struct SilentDetector : LandmarkDetector {};  // the base get_raw_data: NotImplementedError
    ModuleKind kind = testing::fake_module_kind(std::make_shared<testing::FakeScene>());
    kind.landmark_detector_class = [] { return std::make_unique<SilentDetector>(); };
    model.add_module("head", std::make_shared<Module>(kind));
    // A second module, even one without gestures, moves the work to worker threads, where errors
    // are caught. With head alone the error would leave process_frame.
    add_fake_module("hand", {"Left"});
    model.add_gesture("head", "smile", {{"s", true}});
    EXPECT_NO_THROW(model.process_frame(frame));
    EXPECT_NE(diagnostics.str().find("head module"), std::string::npos) << diagnostics.str();
}

TEST_F(FramePass, WithOneModuleAnErrorEndsTheFrame) {
    auto hands = add_fake_module("hand", {"Left", "Right"});
    model.add_gesture("hand", "pinch", {{"a", true}});
    hands->failure = "hand model broke";
    EXPECT_THROW(model.process_frame(frame), RuntimeError);
    EXPECT_TRUE(diagnostics.str().empty());
}

TEST_F(FramePass, AddModuleReplacesAndKeepsOrder) {
    add_fake_module("head", {"head"});
    add_fake_module("hand", {"Left"});
    // The second head takes the place of the first one. Appending it instead would give hand,
    // head.
    add_fake_module("head", {"head"});
    EXPECT_EQ(module_names(), (Names{"head", "hand"}));
    // Taken before body is added. A view computes its elements when it is walked, so the count
    // below must include the later module.
    const auto view = model.get_module_names();
    add_fake_module("body", {"body"});
    EXPECT_EQ(std::ranges::distance(view), 3) << "the view follows later changes";
}

}  // namespace
}  // namespace corvalo
