/*
 * Checks how a tracker turns screen fractions into desktop coordinates on the active monitor and
 * steps from one monitor to the next. The fixture sets the recording platform's work areas and
 * builds a tracker from them, which starts on monitor 0. change_monitor() moves on and wraps at
 * the end, and size, ratio and conversion follow it. Construction fails without a monitor or with
 * an empty work area.
 */
#include "gesture_event_handlers/monitor_tracker.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "platform/recording/recording_platform.hpp"

namespace corvalo {
namespace {

using Point = std::pair<double, double>;

class MonitorTrackerTest : public ::testing::Test {
protected:
    MonitorTracker tracker_on(std::vector<WorkArea> work_areas) {
        // The areas must be set first, because the tracker takes them while it is being
        // constructed.
        platform.set_work_areas(std::move(work_areas));
        return MonitorTracker(platform.monitors());
    }

    recording::RecordingPlatform platform;
};

TEST_F(MonitorTrackerTest, OneMonitorStaysActiveThroughChanges) {
    MonitorTracker tracker = tracker_on({{0, 0, 1920, 1040}});
    for (int change = 0; change < 3; ++change) {
        EXPECT_EQ(tracker.get_monitor_size(), (std::array<int, 2>{1920, 1040}));
        EXPECT_EQ(tracker.get_screen_ratio(), 1920.0 / 1040.0);
        EXPECT_EQ(tracker.convert_xy(0.5, 0.5), (Point{960, 520}));
        EXPECT_EQ(tracker.convert_xy(1, 1), (Point{1920, 1040}));
        tracker.change_monitor();
    }
}

TEST_F(MonitorTrackerTest, CyclesThroughMonitorsInEnumerationOrder) {
    MonitorTracker tracker = tracker_on({{0, 0, 1920, 1040}, {-1280, 0, 0, 984}, {1920, -200, 3360, 700}});
    // Sizes follow from left, top, right, bottom: the third is 3360 - 1920 by 700 - (-200), so
    // 1440 by 900. The fourth entry is the first monitor again.
    const std::vector<std::array<int, 2>> sizes = {{1920, 1040}, {1280, 984}, {1440, 900}, {1920, 1040}};
    for (const auto& size : sizes) {
        EXPECT_EQ(tracker.get_monitor_size(), size);
        tracker.change_monitor();
    }
    // Changing monitors uses the areas already held, without reading the platform again.
    EXPECT_EQ(platform.calls_of<recording::WorkAreasRead>().size(), 1u);
}

TEST_F(MonitorTrackerTest, ConvertsFractionsIntoTheActiveWorkAreaWithoutClampingOrRounding) {
    MonitorTracker tracker = tracker_on({{0, 0, 1920, 1040}, {-1280, 0, 0, 984}, {1920, -200, 3360, 700}});
    struct Case {
        int changes;
        Point fractions;
        Point expected;
    };
    // Each axis is the near edge plus fraction times extent: on monitor 1, x is -1280 + 0.5 * 1280
    // = -640 and y is 0 + 0.25 * 984 = 246. Fractions outside 0 to 1 land outside the area.
    const std::vector<Case> cases = {
        {0, {0, 0}, {0, 0}},           {0, {0.5, 0.5}, {960, 520}},     {0, {1, 1}, {1920, 1040}},
        {0, {-0.5, 1.5}, {-960, 1560}}, {0, {0.1, 0.3}, {0.1 * 1920, 0.3 * 1040}},
        {1, {0, 0}, {-1280, 0}},       {1, {0.5, 0.25}, {-640, 246}},   {1, {1, 1}, {0, 984}},
        {2, {0, 0}, {1920, -200}},     {2, {0.5, 0.1}, {2640, -110}},   {2, {1, 1}, {3360, 700}},
    };
    // One tracker serves all cases and is only stepped forward, so the cases must stay sorted by
    // their number of changes.
    int changes_made = 0;
    for (const auto& c : cases) {
        for (; changes_made < c.changes; ++changes_made) tracker.change_monitor();
        EXPECT_EQ(tracker.convert_xy(c.fractions.first, c.fractions.second), c.expected)
            << "monitor " << c.changes << " at " << c.fractions.first << ", " << c.fractions.second;
    }
}

TEST_F(MonitorTrackerTest, RatioAndSizeAreThoseOfTheWorkAreaOfTheActiveMonitor) {
    MonitorTracker tracker = tracker_on({{0, 0, 1920, 1040}, {-1280, 0, 0, 984}});
    tracker.change_monitor();
    EXPECT_EQ(tracker.get_screen_ratio(), 1280.0 / 984.0);
    EXPECT_EQ(tracker.get_monitor_size(), (std::array<int, 2>{1280, 984}));
}

TEST_F(MonitorTrackerTest, InitMonitorsNumbersTheWorkAreasFromZero) {
    platform.set_work_areas({{5, 6, 7, 8}, {1, 2, 3, 4}});
    EXPECT_EQ(MonitorTracker::_init_monitors(platform.monitors()),
              (std::map<int, WorkArea>{{0, {5, 6, 7, 8}}, {1, {1, 2, 3, 4}}}));
}

TEST_F(MonitorTrackerTest, NoMonitorFailsTheLookupOfMonitorZero) {
    try {
        tracker_on({});
        FAIL() << "constructed without monitors";
    } catch (const MissingKeyError& error) {
        // Monitor 0 is looked up during construction, and the error carries its number as text.
        EXPECT_EQ(error.key(), "0");
    }
}

TEST_F(MonitorTrackerTest, AnEmptyWorkAreaIsRefusedNamingTheMonitor) {
    // No height, no width, and a bottom above the top.
    for (const WorkArea& empty : {WorkArea{0, 0, 1920, 0}, WorkArea{100, 0, 100, 50}, WorkArea{0, 10, 20, 5}}) {
        try {
            // The bad area comes second, so a monitor that is not active yet must be checked too.
            tracker_on({{0, 0, 1920, 1080}, empty});
            FAIL() << "accepted an empty work area";
        } catch (const ValueError& error) {
            EXPECT_NE(std::string(error.what()).find("Monitor 1"), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace corvalo
