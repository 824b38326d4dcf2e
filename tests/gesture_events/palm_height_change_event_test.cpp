/*
 * Drives PalmHeightChangeEvent frame by frame and compares the levels it reports with a list of
 * expected reports. The fixture writes the configuration, adds the event with its bound triggers
 * and turns a palm height into hand landmarks for one frame. The configuration has to be written
 * before the event is constructed, because the constructor reads it. Event and gesture state
 * carries over between frames, so the loops over cases remove the event and end the gesture after
 * each round.
 */
#include "gesture_events/palm_height_change_event.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "event_frames.hpp"

namespace corvalo {
namespace {

using testing::TriggerCalls;

// A palm height for one frame, or none for a frame without the facing_camera gesture.
using PalmFrames = std::vector<std::optional<double>>;
// The level reported in each frame, or none for no call.
using Reports = std::vector<std::optional<std::int64_t>>;

class PalmHeightChange : public testing::EventFrames {
protected:
    PalmHeightChange() {
        configure("[0.0, 0.1, 0.2]", 3);
        add_gestures({"facing_camera"});
    }

    void configure(const std::string& levels, int frames_for_switch) {
        write_events_config(R"({"palm_height_change": {"levels": )" + levels + R"(, "frames_for_switch": )" +
                            std::to_string(frames_for_switch) + "}}");
    }

    void add_palm_event(std::optional<std::int64_t> active_level, const std::set<std::string>& bound = {"level_change"}) {
        add_event(std::make_shared<PalmHeightChangeEvent>(active_level), bound);
    }

    // With middle_base at the origin, the y of the wrist alone is the palm height. Without a
    // height the hand stays in the frame but shows no gesture, and its landmarks are left as they
    // were.
    TriggerCalls palm(std::optional<double> height) {
        if (!height) return run_frame({{"Right", {}}});
        scene->landmarks["Right"]["wrist"] = {0, *height, 0};
        scene->landmarks["Right"]["middle_base"] = {0, 0, 0};
        return run_frame({{"Right", {"facing_camera"}}});
    }

    // The size check guards the indexing of reports. Frames are numbered from 1 in failure
    // messages.
    void expect_reports(const PalmFrames& heights, const Reports& reports) {
        ASSERT_EQ(heights.size(), reports.size());
        for (std::size_t i = 0; i < heights.size(); ++i) {
            TriggerCalls expected;
            if (reports[i]) expected.push_back({"level_change", {*reports[i]}});
            EXPECT_EQ(palm(heights[i]), expected) << "frame " << i + 1;
        }
    }
};

const auto none = std::nullopt;

TEST_F(PalmHeightChange, ANewLevelIsReportedAfterFramesForSwitchFramesAtIt) {
    struct Case {
        std::string name;
        PalmFrames heights;
        Reports reports;
    };
    // The active level is 0 and three frames are needed. A height of 0.15 lies between the bounds
    // 0.1 and 0.2, which is level 1. In the third case one frame at level 1 is followed by level
    // 2, so the count begins again and the report comes in frame 4.
    const std::vector<Case> cases = {
        {"held at level 1", {0.15, 0.15, 0.15, 0.15}, {none, none, 1, none}},
        {"a frame at the active level restarts the count",
         {0.15, 0.15, 0.05, 0.15, 0.15, 0.15}, {none, none, none, none, none, 1}},
        {"a third level restarts the count", {0.15, 0.25, 0.25, 0.25}, {none, none, none, 2}},
        {"frames without the gesture pause the count", {0.15, 0.15, none, none, 0.15}, {none, none, none, none, 1}},
        {"a bound belongs to its level", {0.1, 0.1, 0.1}, {none, none, 1}},
        {"the last bound and above: the highest level", {0.2, 7.0, 0.3}, {none, none, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add_palm_event(0);
        expect_reports(c.heights, c.reports);
        // Removing the event calls the bound trigger once more, this time without arguments.
        EXPECT_EQ(remove_events(), (TriggerCalls{{"level_change", {}}}));
        add_gestures({"facing_camera"});
        // A frame without the gesture ends it, so the next case does not start inside a held
        // gesture.
        palm(none);
    }
}

TEST_F(PalmHeightChange, WithoutAnActiveLevelTheFirstLevelHeldIsReported) {
    configure("[0.05, 0.1]", 2);
    // No level equals a missing active level, so even -1, the level below the first bound of 0.05,
    // is reported after two frames.
    add_palm_event(std::nullopt);
    expect_reports({0.0, 0.0, 0.0, 0.07, 0.07, 0.12, 0.12}, {none, -1, none, none, 0, none, 1});
}

TEST_F(PalmHeightChange, EdgeCountsAndBounds) {
    struct Case {
        std::string levels;
        int frames_for_switch;
        PalmFrames heights;
        Reports reports;
    };
    // The level is the index of the first bound above the height, minus one, or the last index if
    // no bound is above. For [0.3, 0.1] a height of 0.2 stops at 0.3 and gives -1, while 0.4
    // passes both and gives 1. An empty list gives -1 for each height, and a frame count of 0
    // never reports.
    const std::vector<Case> cases = {
        {"[0.0, 0.1, 0.2]", 1, {0.15, 0.25, 0.05, 0.05}, {1, 2, 0, none}},
        {"[0.0, 0.1, 0.2]", 0, {0.15, 0.15, 0.25, 0.25}, {none, none, none, none}},
        {"[]", 1, {0.15, 0.5}, {-1, none}},
        {"[0.3, 0.1]", 1, {0.2, 0.05, 0.4}, {-1, none, 1}},  // the first bound above decides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels + " " + std::to_string(c.frames_for_switch));
        configure(c.levels, c.frames_for_switch);
        add_palm_event(0);
        expect_reports(c.heights, c.reports);
        remove_events();
        add_gestures({"facing_camera"});
        palm(none);
    }
}

TEST_F(PalmHeightChange, AnUnboundTriggerIsSkippedAtEveryCall) {
    add_palm_event(0, {});
    expect_reports({0.15, 0.15, 0.15}, {none, none, none});
    EXPECT_EQ(remove_events(), TriggerCalls{});
}

TEST_F(PalmHeightChange, ConfigurationAndArguments) {
    write_events_config(R"({"palm_height_change": {"frames_for_switch": 3}})");
    EXPECT_THROW(PalmHeightChangeEvent(), ConfigPathError);
    write_events_config(R"({"palm_height_change": {"levels": [0.1]}})");
    EXPECT_THROW(PalmHeightChangeEvent(), ConfigPathError);
    // A string in place of the list, a string inside it and a boolean are each refused, and the
    // message must name the configuration path.
    for (const char* levels : {R"("0.1")", R"([0.1, "high"])", R"([true])"}) {
        configure(levels, 3);
        try {
            PalmHeightChangeEvent event;
            ADD_FAILURE() << "built with levels " << levels;
        } catch (const TypeError& error) {
            EXPECT_NE(std::string(error.what()).find("events/palm_height_change/levels"), std::string::npos);
        }
    }
    configure("[0.1]", 3);
    const GestureEvents registry;
    const EventClass& palm_height = registry.get_event("PalmHeightChangeEvent");
    EXPECT_EQ(palm_height.trigger_types, NameSet{"level_change"});
    EXPECT_EQ(palm_height.bodypart_types, NameSet{"hand"});
    // With the single bound 0.1 the highest level is 0, yet an active level of 2 is accepted: the
    // argument is not compared with the bounds.
    for (const char* args : {R"({})", R"({"active_level": null})", R"({"active_level": 2})"}) {
        EXPECT_NO_THROW(palm_height.create("PalmHeightChangeEvent", Json::parse(args))) << args;
    }
    for (const char* args : {R"({"active_level": 1.5})", R"({"active_level": "1"})", R"({"level": 1})"}) {
        EXPECT_THROW(palm_height.create("PalmHeightChangeEvent", Json::parse(args)), TypeError) << args;
    }
}

}  // namespace
}  // namespace corvalo
