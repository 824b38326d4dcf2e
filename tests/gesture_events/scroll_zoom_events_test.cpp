#include "gesture_events/scroll_zoom_events.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/errors.hpp"
#include "event_frames.hpp"
#include "gesture_events/click_press_events.hpp"
#include "support/fake_recognition.hpp"

namespace corvalo {
namespace {

using testing::TriggerCalls;

// The one call of `type` a frame gave, with its speed; none when it gave no call.
std::optional<double> speed_of(const TriggerCalls& calls, const std::string& type) {
    // The checks below are EXPECT, not ASSERT, because a fatal assertion can only be used in a
    // function returning void. A frame with the wrong number of calls is reported and its first
    // call is still read.
    if (calls.empty()) return std::nullopt;
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().type, type);
    EXPECT_EQ(calls.front().args.size(), 1u);
    return std::get<double>(calls.front().args.at(0));
}

void expect_speed(const TriggerCalls& calls, const std::string& type, std::optional<double> expected,
                  std::size_t frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const auto speed = speed_of(calls, type);
    // This must be fatal: the comparison below dereferences the speed, which is empty when no call
    // came.
    ASSERT_EQ(speed.has_value(), expected.has_value()) << (speed ? *speed : 0.0);
    if (expected) {
        EXPECT_NEAR(*speed, *expected, 1e-12);
    }
}

// A hand with a palm height of 0.5 (y grows downwards): the middle fingertip `bend` palm heights
// below its last joint, the index fingertip `spread` palm heights beside it.
struct ScrollHand {
    // The cases fill these fields by position, so their order matters: {0.5, 0.25} is a bend and a
    // spread at the default palm height, and {0.5} changes the bend alone.
    double bend = -0.5;
    double spread = 0.1;
    double palm_height = 0.5;
};

class Scroll : public testing::EventFrames {
protected:
    Scroll() { configure(0.25, 1); }

    void configure(double threshold, int frames_for_switch) {
        write_events_config(R"({"scroll": {"index_middle_distance_threshold": )" + std::to_string(threshold) +
                            R"(, "frames_for_switch": )" + std::to_string(frames_for_switch) + "}}");
    }

    void add_scroll_event() {
        add_gestures({"scroll"});
        add_event(std::make_shared<ScrollEvent>(), {"scroll"});
    }

    // One frame of the right hand holding "scroll" in the given shape.
    TriggerCalls scrolling(const ScrollHand& hand) {
        // Both fingertips share one y, so their distance is spread * h. A bend of 0.5 with h = 0.5
        // puts the tips at y = 0.25; divided by the palm height that is 0.5 again, and the offset
        // of 0.15 makes the speed 0.65.
        const double h = hand.palm_height;
        auto& landmarks = scene->landmarks["Right"];
        landmarks["wrist"] = {0, h, 0};
        landmarks["middle_base"] = {0, 0, 0};
        landmarks["middle_upperj"] = {0, 0, 0};
        landmarks["middle_tip"] = {0, hand.bend * h, 0};
        landmarks["index_tip"] = {hand.spread * h, hand.bend * h, 0};
        return run_frame({{"Right", {"scroll"}}});
    }
};

TEST_F(Scroll, TheBendOfTheMiddleFingerPlusAnOffsetIsTheSpeed) {
    add_scroll_event();
    struct Case {
        ScrollHand hand;
        std::optional<double> speed;
    };
    // A bend of -0.19 gives -0.04, which the dead band swallows, and -0.21 gives -0.06, which
    // passes. The gesture is held through all the rows, also while the fingers are apart, so the
    // last row scrolls at once.
    const std::vector<Case> cases = {
        {{0.5}, 0.65},
        {{-0.5}, -0.35},
        {{-0.15}, std::nullopt},  // the neutral bend
        {{-0.19}, std::nullopt},  // dead band
        {{-0.11}, std::nullopt},
        {{-0.21}, -0.06},
        {{-0.09}, 0.06},
        {{1.5}, 1.65},
        {{0.5, 0.2499}, 0.65},
        {{0.5, 0.25}, std::nullopt},  // apart at exactly the threshold
        {{0.5, 0.8}, std::nullopt},
        {{0.5, 0.0, 0.0}, std::nullopt},  // a palm of height 0 counts as apart
        {{-0.5}, -0.35},  // scrolling resumes with no new hold count
    };
    for (std::size_t i = 0; i < cases.size(); ++i) expect_speed(scrolling(cases[i].hand), "scroll", cases[i].speed, i + 1);
}

TEST(ScrollEvent, TheMeanIndexTipHeightOfPositions) {
    std::vector<std::shared_ptr<const Position>> positions;
    for (const double y : {0.2, 0.4, 0.9}) {
        auto landmarks = std::make_shared<BodypartData>();
        landmarks->set("index_tip", {0.5, y, 0.0});
        positions.push_back(std::make_shared<testing::FakePosition>(landmarks, std::nullopt));
    }
    EXPECT_DOUBLE_EQ(ScrollEvent::_get_avg_index_tip_y(positions), 0.5);
    EXPECT_DOUBLE_EQ(ScrollEvent::_get_avg_index_tip_y({positions.back()}), 0.9);
}

TEST_F(Scroll, ASpeedOfExactly005IsPassedOn) {
    add_scroll_event();
    // the bend whose speed is 0.05 in floating point
    double bend = 0.05 - ScrollEvent::speed_offset;
    while (bend + ScrollEvent::speed_offset < 0.05) bend = std::nextafter(bend, 1.0);
    while (bend + ScrollEvent::speed_offset > 0.05) bend = std::nextafter(bend, -1.0);
    // Makes sure the two loops, which move by one representable double at a time, really ended on
    // 0.05 and not beside it.
    ASSERT_EQ(bend + ScrollEvent::speed_offset, 0.05);
    // Compared exactly, without the tolerance of expect_speed, since the point is which side of
    // the limit this value falls on. Scaling by the palm height of 0.5 only changes the exponent,
    // so the bend keeps its bits.
    EXPECT_EQ(scrolling({bend}), (TriggerCalls{{"scroll", {0.05}}}));
}

TEST_F(Scroll, TheGestureMustBeHeldFramesForSwitchFramesAndEachHoldCountsAnew) {
    // Has to come before add_scroll_event(), because the event takes its settings when it is
    // constructed.
    configure(0.25, 3);
    add_scroll_event();
    const ScrollHand up{-0.5};
    for (int hold = 1; hold <= 2; ++hold) {
        SCOPED_TRACE(hold);
        EXPECT_EQ(scrolling(up), TriggerCalls{});
        EXPECT_EQ(scrolling(up), TriggerCalls{});
        expect_speed(scrolling(up), "scroll", -0.35, 3);
        expect_speed(scrolling(up), "scroll", -0.35, 4);
        // The hand without the gesture ends the hold. The second round must then be silent for two
        // frames again; a count that went on from the first round would scroll at once.
        EXPECT_EQ(run_frame({{"Right", {}}}), TriggerCalls{});
    }
}

TEST_F(Scroll, OnlyTheMappedHandScrollsAndEachDefinitionScrollsOnItsOwn) {
    add_scroll_event();
    add_event(std::make_shared<ScrollEvent>(), {"scroll"}, {{"Left", "hand"}});
    EXPECT_EQ(scrolling({0.5}).size(), 1u) << "the right hand reaches only the first definition";
    // Landmarks stay in the scene between frames, so the left hand can take over the shape that
    // scrolling() gave the right one.
    scene->landmarks["Left"] = scene->landmarks["Right"];
    EXPECT_EQ(run_frame({{"Left", {"scroll"}}, {"Right", {"scroll"}}}).size(), 2u);
    scene->landmarks["Left"]["middle_tip"] = {0, 0.75, 0};  // a bend of 1.5 on the left hand only
    // The index fingertip has to move along. Left at y = 0.25 it would be about one palm height
    // from the middle fingertip, well over the threshold of 0.25, and the left hand would not
    // scroll.
    scene->landmarks["Left"]["index_tip"] = {0, 0.75, 0};
    const auto calls = run_frame({{"Left", {"scroll"}}, {"Right", {"scroll"}}});
    ASSERT_EQ(calls.size(), 2u);
    // The set makes the check independent of the order of the calls and sorts the speeds: the
    // right hand's 0.65 comes first, the left hand's 1.65 last. Two equal speeds would fall
    // together and fail the size check.
    std::set<double> speeds;
    for (const auto& call : calls) speeds.insert(std::get<double>(call.args.at(0)));
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_NEAR(*speeds.begin(), 0.65, 1e-12);
    EXPECT_NEAR(*speeds.rbegin(), 1.65, 1e-12);
}

TEST_F(Scroll, AnUnboundTriggerIsSkippedAndAMissingLandmarkIsReported) {
    add_gestures({"scroll"});
    add_event(std::make_shared<ScrollEvent>(), {});
    EXPECT_EQ(scrolling({0.5}), TriggerCalls{});
    scene->landmarks["Right"].erase("middle_upperj");
    try {
        // Runs the frame directly, because scrolling() would put the erased landmark back. The
        // event is still unbound here, so the missing landmark is reported even when no trigger
        // would be called.
        run_frame({{"Right", {"scroll"}}});
        ADD_FAILURE() << "scrolled without middle_upperj";
    } catch (const RuntimeError& error) {
        EXPECT_NE(std::string(error.what()).find("middle_upperj"), std::string::npos) << error.what();
    }
}

TEST_F(Scroll, ConfigurationIsRequiredAndTyped) {
    // The first two configurations each lack one of the two settings; the last two have both, one
    // of them with the wrong type. A frame count of 1.5 is refused and not rounded.
    write_events_config(R"({"scroll": {"frames_for_switch": 1}})");
    EXPECT_THROW(ScrollEvent(), ConfigPathError);
    write_events_config(R"({"scroll": {"index_middle_distance_threshold": 0.3}})");
    EXPECT_THROW(ScrollEvent(), ConfigPathError);
    write_events_config(R"({"scroll": {"index_middle_distance_threshold": "near", "frames_for_switch": 1}})");
    EXPECT_THROW(ScrollEvent(), TypeError);
    write_events_config(R"({"scroll": {"index_middle_distance_threshold": 0.3, "frames_for_switch": 1.5}})");
    EXPECT_THROW(ScrollEvent(), TypeError);
}

// Two pinching hands: index fingertips on the x axis, palms of the given heights.
struct ZoomHands {
    // The defaults are 0.3 apart with a mean palm height of 0.15, which is a hand distance of 2.0.
    double right_x = 0;
    double left_x = 0.3;
    double right_palm = 0.1;
    double left_palm = 0.2;
};

class Zoom : public testing::EventFrames {
protected:
    Zoom() { configure(1); }

    // ZoomEvent shares the frame count of the scroll section and has no section of its own here.
    void configure(int frames_for_switch) {
        write_events_config(R"({"click_press": {"frames_for_press": 3}, "scroll": {"frames_for_switch": )" +
                            std::to_string(frames_for_switch) + "}}");
    }

    void add_zoom_event() {
        add_gestures({"index_pinch"});
        add_event(std::make_shared<ZoomEvent>(), {"zoom"}, {{"Right", "dom_hand"}, {"Left", "off_hand"}});
    }

    void place(const ZoomHands& hands) {
        place_hand("Right", hands.right_x, hands.right_palm);
        place_hand("Left", hands.left_x, hands.left_palm);
    }

    // Both hands are placed and shown in each frame; the set only decides which of them pinch. An
    // empty set therefore ends both pinches while the hands stay visible.
    TriggerCalls pinching(const ZoomHands& hands, const std::set<std::string>& pinching_hands = {"Left", "Right"}) {
        place(hands);
        testing::HandGestures shows{{"Left", {}}, {"Right", {}}};
        for (const auto& hand : pinching_hands) shows[hand] = {"index_pinch"};
        return run_frame(shows);
    }

    // Hands whose distance is `distance` mean palm heights (both palms 0.25).
    static ZoomHands apart(double distance) { return {0, distance * 0.25, 0.25, 0.25}; }

private:
    void place_hand(const std::string& hand, double index_x, double palm_height) {
        auto& landmarks = scene->landmarks[hand];
        landmarks["index_tip"] = {index_x, 0, 0};
        landmarks["middle_base"] = {index_x, 0, 0};
        landmarks["wrist"] = {index_x, palm_height, 0};
    }
};

TEST_F(Zoom, TheChangeOfTheHandDistanceAboveTheDeadBandIsTheSpeed) {
    add_zoom_event();
    struct Case {
        ZoomHands hands;
        std::optional<double> speed;
    };
    // Each frame is compared with the one just before, not with the last one that zoomed. From 2.0
    // over 2.04 to 2.08 both steps are 0.04 and stay silent, although together they exceed 0.05;
    // the step to 2.5 then counts from 2.08 and gives 0.42.
    const std::vector<Case> cases = {
        {apart(2.0), std::nullopt},  // both begin pinching: the distance is only recorded
        {apart(2.1), 0.1},
        {apart(2.0), -0.1},
        {apart(2.0), std::nullopt},  // hands still
        {apart(2.04), std::nullopt},
        {apart(2.08), std::nullopt},  // slow movement never zooms
        {apart(2.5), 0.42},
        {apart(1.5), -1.0},
        {{0, 0.3, 0.0, 0.0}, std::nullopt},  // a total palm height of 0 skips the frame
        {apart(2.0), std::nullopt},          // and the next only records again
        {apart(1.8), -0.2},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) expect_speed(pinching(cases[i].hands), "zoom", cases[i].speed, i + 1);
}

TEST_F(Zoom, TheHandDistanceIsInMeanPalmHeights) {
    add_zoom_event();
    EXPECT_EQ(pinching({0, 0, 0.1, 0.2}), TriggerCalls{});       // index tips together
    expect_speed(pinching({0, 0.3, 0.1, 0.2}), "zoom", 2.0, 2);  // 0.3 apart, palms 0.1 and 0.2
    // Coming together gives a negative speed: 0 minus the 2.0 of the frame before. The palms have
    // changed size meanwhile, so each distance is measured with the palms of its own frame.
    expect_speed(pinching({0, 0, 0.5, 0.5}), "zoom", -2.0, 3);
    EXPECT_EQ(pinching({0, 0.05, 1, 1}), TriggerCalls{}) << "a change of exactly 0.05 is not passed on";
}

TEST_F(Zoom, BothPinchesMustBeHeldAtLeastTwoFramesOrFramesForSwitch) {
    // Counts of 0 and 1 still give the first call in frame 2, as frame 1 has no earlier distance
    // to compare with.
    for (const auto& [frames_for_switch, first_call] : std::vector<std::pair<int, std::size_t>>{{0, 2}, {1, 2}, {5, 5}}) {
        SCOPED_TRACE(frames_for_switch);
        configure(frames_for_switch);
        add_zoom_event();
        for (std::size_t frame = 1; frame <= 6; ++frame) {
            // The distance grows by 0.5 in each frame, so the speed is 0.5 wherever the calls
            // begin. With a count of 5 the first call already has that speed, which means the
            // distance of frame 4 was known before zooming started.
            const auto calls = pinching(apart(1.0 + 0.5 * static_cast<double>(frame)));
            expect_speed(calls, "zoom", frame >= first_call ? std::optional(0.5) : std::nullopt, frame);
        }
        remove_events();
        // Lets both hands go, so the next round counts its pinches from the first frame.
        pinching(apart(1), {});
    }
}

TEST_F(Zoom, OneHandPinchingDoesNothingAndANewActivationRecordsFirst) {
    add_zoom_event();
    // The distance changes by 1.0 per frame, far above the dead band, so only the missing second
    // pinch keeps the zoom silent.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pinching(apart(1.0 + i), {"Right"}), TriggerCalls{});
    pinching(apart(1.0));
    expect_speed(pinching(apart(1.5)), "zoom", 0.5, 2);
    EXPECT_EQ(pinching(apart(3.0), {"Right"}), TriggerCalls{});
    EXPECT_EQ(pinching(apart(1.0)), TriggerCalls{}) << "the new left pinch is one frame old";
    // The speed of 0.2 is counted from the 1.0 recorded when the left hand pinched again, not from
    // the 3.0 or 1.5 seen earlier.
    expect_speed(pinching(apart(1.2)), "zoom", 0.2, 4);
}

TEST_F(Zoom, AddedWhileBothHandsPinchItRecordsBeforeItZooms) {
    add_gestures({"index_pinch"});
    // Three frames make the pinches old enough for zooming before the event exists. It still has
    // no earlier distance, so 2.0 is only recorded and the step to 3.0 gives the first speed.
    pinching(apart(1.0));
    pinching(apart(1.0));
    pinching(apart(1.0));
    add_event(std::make_shared<ZoomEvent>(), {"zoom"}, {{"Right", "dom_hand"}, {"Left", "off_hand"}});
    EXPECT_EQ(pinching(apart(2.0)), TriggerCalls{});
    expect_speed(pinching(apart(3.0)), "zoom", 1.0, 2);
}

TEST_F(Zoom, EndingAZoomWithEitherHandFirstNeverClicks) {
    add_zoom_event();
    // The click event listens to the same gesture as the zoom and sees the left hand as its
    // off_hand, so both events receive each pinch.
    add_event(std::make_shared<SingleHandExclusiveClickPressEvent>("index_pinch"), {"click", "release"},
              {{"Right", "hand"}, {"Left", "off_hand"}});
    for (const std::string first_to_let_go : {"Left", "Right"}) {
        SCOPED_TRACE(first_to_let_go + " hand lets go first");
        const std::string other = first_to_let_go == "Left" ? "Right" : "Left";
        EXPECT_EQ(pinching(apart(1.0)), TriggerCalls{});
        expect_speed(pinching(apart(2.0)), "zoom", 1.0, 2);
        expect_speed(pinching(apart(1.0)), "zoom", -1.0, 3);
        // The other hand now pinches alone for two frames, which must not turn into a click.
        // Letting it go gives no release either, as there was no click before it.
        EXPECT_EQ(pinching(apart(1.0), {other}), TriggerCalls{});
        EXPECT_EQ(pinching(apart(1.0), {other}), TriggerCalls{});
        EXPECT_EQ(pinching(apart(1.0), {}), TriggerCalls{});
    }
    EXPECT_EQ(pinching(apart(1.0), {"Right"}), (TriggerCalls{{"click", {}}})) << "a new pinch of the hand alone clicks";
    EXPECT_EQ(pinching(apart(1.0), {}), (TriggerCalls{{"release", {}}}));
}

TEST_F(Zoom, ConfigurationAndRoles) {
    write_events_config(R"({"scroll": {}})");
    EXPECT_THROW(ZoomEvent(), ConfigPathError);
    configure(1);
    const GestureEvents registry;
    const EventClass& zoom = registry.get_event("ZoomEvent");
    EXPECT_EQ(zoom.trigger_types, NameSet{"zoom"});
    EXPECT_EQ(zoom.bodypart_types, (NameSet{"dom_hand", "off_hand"}));
    const auto event = zoom.create("ZoomEvent", Json::object());
    EXPECT_EQ(event->get_all_used_gestures(), NameSet{"index_pinch"});
    // Both roles are needed: a map that names only the dominant hand is refused.
    EXPECT_THROW(event->set_bodypart_names({{"Right", "dom_hand"}}), RuntimeError);
    EXPECT_THROW(zoom.create("ZoomEvent", Json::parse(R"({"speed": 1})")), TypeError);
    EXPECT_EQ(registry.get_event("ScrollEvent").bodypart_types, NameSet{"hand"});
}

}  // namespace
}  // namespace corvalo
