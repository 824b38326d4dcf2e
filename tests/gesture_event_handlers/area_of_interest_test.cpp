/*
 * Checks how an area in the camera image maps points, given as fractions of the frame, onto the
 * monitor's work area, and what the overlay is told. The constructor needs the spacing levels from
 * the configuration, the frame size from the view and the work area from the tracker, so these are
 * set up first. It shows the first level at once, so update counts start at one, and a refused
 * change must leave both count and mapping alone.
 */
#include "gesture_event_handlers/area_of_interest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/errors.hpp"
#include "gesture_event_handlers/handler_fixture.hpp"

namespace corvalo {
namespace {

using testing::RecordingView;
using Point = std::pair<double, double>;

constexpr const char* overlay = "area_of_interest_element";

// The worked example: 640 x 480 camera, work area 1920 x 1040, levels 0.5, 0.35, 0.2.
class AreaOfInterestTest : public ::testing::Test {
protected:
    void SetUp() override {
        configure("[0.5, 0.35, 0.2]");
        // Rows come before columns, as in cv::Mat: 480 high, 640 wide.
        view = std::make_unique<RecordingView>(480, 640);
        tracker = tracker_on({{0, 0, 1920, 1040}});
    }

    // Takes the levels as raw JSON text, so that a test can also write unusable values such as {}
    // or [true]. They apply to areas made afterwards.
    void configure(const std::string& spacing_levels) {
        testing::write_handler_config(folder, R"({"aoi": {"spacing_levels": )" + spacing_levels + "}}");
    }

    // A work area is left, top, right, bottom: {-1280, 0, 0, 1280} is a square left of the origin.
    // Call this before making the area, which holds on to the tracker it is given.
    std::shared_ptr<MonitorTracker> tracker_on(std::vector<WorkArea> work_areas) {
        platform.set_work_areas(std::move(work_areas));
        return std::make_shared<MonitorTracker>(platform.monitors());
    }

    static RecordingView::Update shown(double width_spacing, double height_spacing) {
        return {overlay, Json{{"width_spacing", width_spacing}, {"height_spacing", height_spacing}}};
    }

    testing::TemporaryDataFolder folder;
    recording::RecordingPlatform platform;
    std::unique_ptr<RecordingView> view;
    std::shared_ptr<MonitorTracker> tracker;
};

TEST_F(AreaOfInterestTest, ANewAreaShowsTheFirstLevelAtOnce) {
    AreaOfInterest aoi(*view, tracker);
    ASSERT_EQ(view->updates.size(), 1u);
    EXPECT_EQ(view->updates[0].name, overlay);
    // The height is the level itself; the width corrects for both aspect ratios, 0.5 * (1920 /
    // 1040) / (640 / 480) = 9/13, which gives the area the shape of the work area.
    EXPECT_DOUBLE_EQ(view->updates[0].args.at("width_spacing").get<double>(), 9.0 / 13);
    EXPECT_EQ(view->updates[0].args.at("height_spacing"), 0.5);
}

TEST_F(AreaOfInterestTest, MapsCameraPointsOntoTheWorkArea) {
    AreaOfInterest aoi(*view, tracker);
    const auto [x, y] = aoi.convert_xy(0.3, 0.7);
    // Across, the area starts at 0.5 - 9/26, so 0.3 lies 0.2111 of the way in, and 0.2111 * 1920 =
    // 405.33. Down, it runs from 0.25 to 0.75: 0.45 / 0.5 * 1040 = 936.
    EXPECT_DOUBLE_EQ(x, 405 + 1.0 / 3);
    // Reordering the arithmetic could give exactly 936 and move the cursor down a row.
    EXPECT_LT(y, 936) << "computed just below 936, which the mouse truncates to row 935";
    EXPECT_NEAR(y, 936, 1e-9);

    struct Case {
        double cam_x;
        double cam_y;
        Point expected;
    };
    // Each axis is clamped by itself. Borders and centre come out exact, so the comparison needs
    // no tolerance.
    const std::vector<Case> cases = {
        {0.1, 0.2, {0, 0}},       // outside the area, left and above
        {0.5, 0.5, {960, 520}},   // the centre
        {0.5, 0.75, {960, 1040}}, // the bottom edge: the row just past the work area
        {0.5, 0.25, {960, 0}},    // the top edge
        {5, -3, {1920, 0}},       // far outside: the nearest border point
        {-7, 12, {0, 1040}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aoi.convert_xy(c.cam_x, c.cam_y), c.expected) << c.cam_x << ", " << c.cam_y;
    }
}

TEST_F(AreaOfInterestTest, InvalidLevelsAreRefusedAndChangeNothing) {
    AreaOfInterest aoi(*view, tracker);
    const Point before = aoi.convert_xy(0.3, 0.7);
    // Three levels make 0 to 2 valid: 3 is the first past the end, and -1 must not count from the
    // back.
    for (const std::int64_t level : {3, -1, 1000}) {
        try {
            aoi.update_spacing_level(level);
            ADD_FAILURE() << "level " << level << " was accepted";
        } catch (const InvalidSpacingLevel& error) {
            EXPECT_EQ(std::string(error.what()), "Attempt to set AOI to an invalid spacing level: " +
                                                     std::to_string(level) + ". Available levels are 0 - 2");
        }
    }
    EXPECT_EQ(view->updates.size(), 1u) << "the overlay stays as it was";
    EXPECT_EQ(aoi.convert_xy(0.3, 0.7), before);
}

TEST_F(AreaOfInterestTest, NoLevelHidesTheOverlayAndKeepsTheMapping) {
    AreaOfInterest aoi(*view, tracker);
    const Point before = aoi.convert_xy(0.3, 0.7);
    // Without an argument the overlay gets an empty object, the second update, while convert_xy
    // goes on with the spacing of level 0.
    aoi.update_spacing_level();
    EXPECT_EQ(view->updates.back(), (RecordingView::Update{overlay, Json::object()}));
    EXPECT_EQ(aoi.convert_xy(0.3, 0.7), before);

    // Level 2 leaves 0.4 to 0.6 of the height, so 0.7, inside the area at level 0, is now clamped
    // to the bottom edge.
    aoi.update_spacing_level(2);
    ASSERT_EQ(view->updates.size(), 3u);
    EXPECT_DOUBLE_EQ(view->updates.back().args.at("width_spacing").get<double>(), 0.2 * (1920.0 / 1040) / (640.0 / 480));
    EXPECT_EQ(view->updates.back().args.at("height_spacing"), 0.2);
    EXPECT_EQ(aoi.convert_xy(0.5, 0.5), (Point{960, 520}));
    EXPECT_EQ(aoi.convert_xy(0.5, 0.7), (Point{960, 1040})) << "0.2 below the centre lies outside the smaller area";
}

TEST_F(AreaOfInterestTest, AMonitorChangeKeepsTheAreaUntilTheNextLevel) {
    tracker = tracker_on({{0, 0, 1920, 1040}, {-1280, 0, 0, 1280}});
    AreaOfInterest aoi(*view, tracker);
    tracker->change_monitor();
    const double old_width_spacing = 9.0 / 13;
    // A quarter of the old width right of the centre is three quarters of the way across: -1280 +
    // 960 = -320. The work area is looked up at conversion, the spacing is fixed when a level is
    // set.
    const auto [x, y] = aoi.convert_xy(0.5 + old_width_spacing / 4, 0.5);
    EXPECT_NEAR(x, -1280 + 0.75 * 1280, 1e-9) << "maps into the new work area through the old width spacing";
    EXPECT_EQ(y, 640);
    EXPECT_EQ(view->updates.size(), 1u);

    // Setting even the same level again recomputes the width, here for a square work area: 0.5 * 1
    // / (4 / 3) = 0.375.
    aoi.update_spacing_level(0);
    EXPECT_DOUBLE_EQ(view->updates.back().args.at("width_spacing").get<double>(), 0.5 * 1.0 / (640.0 / 480));
}

TEST_F(AreaOfInterestTest, TheLevelsMustBeNumbersGreaterThanZero) {
    // One bad entry refuses the whole list, even if the first level is usable. Booleans and
    // numeric strings do not count as numbers.
    for (const std::string levels : {"[0.5, 0]", "[-0.2]", "[0.5, \"0.3\"]", "0.5", "[true]", "{}"}) {
        configure(levels);
        try {
            AreaOfInterest aoi(*view, tracker);
            ADD_FAILURE() << levels << " was accepted";
        } catch (const ValueError& error) {
            EXPECT_EQ(std::string(error.what()), "handlers/aoi/spacing_levels must be an array of numbers greater than 0, not " +
                                                     Json::parse(levels).dump());
        }
    }
    EXPECT_TRUE(view->updates.empty()) << "a refused area shows nothing";

    // An empty array passes the number check, but there is no level 0 to start with, hence the odd
    // range in the message.
    configure("[]");
    try {
        AreaOfInterest aoi(*view, tracker);
        ADD_FAILURE() << "no levels were accepted";
    } catch (const InvalidSpacingLevel& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Attempt to set AOI to an invalid spacing level: 0. Available levels are 0 - -1");
    }
    testing::write_handler_config(folder, "{}");
    EXPECT_THROW(AreaOfInterest(*view, tracker), ConfigPathError);
}

TEST_F(AreaOfInterestTest, AFrameWithoutSizeIsRefused) {
    // With no rows, the camera's ratio of width to height cannot be formed.
    RecordingView empty(0, 640);
    EXPECT_THROW(AreaOfInterest(empty, tracker), ValueError);
}

}  // namespace
}  // namespace corvalo
