/*
 * Exercises View at two levels: its overlays, addressed by name and updated with JSON keywords,
 * and its real window on an X display. The configuration is written before a View is made, because
 * the View takes its window title from there. The window tests feed frames through show_until,
 * send key presses or close requests, and then look at the captured window, the closed state and
 * the recorded keep-on-top requests. The last test checks pixels to show that overlays are drawn
 * in the order they were first updated.
 */
#include "tools/view.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "core/errors.hpp"
#include "support/pictures.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/config.hpp"

namespace corvalo {
namespace {

using testing::pixel;

// Records each request in order and touches no window, so tests can compare the number of requests
// with the number of frames shown.
class RecordingWindowOnTop : public WindowOnTop {
public:
    void keep_on_top(const std::string& window_name) override { requests.push_back(window_name); }
    std::vector<std::string> requests;
};

// The name goes in unescaped, so a quote or backslash in it would break the JSON.
std::string config_with_window_name(const std::string& name) {
    return R"({"general": {"view": {"window_name": ")" + name + R"("}}})";
}

class ViewRegistry : public ::testing::Test {
protected:
    void SetUp() override { folder_.write("config.json", config_with_window_name("registry")); }
    testing::TemporaryDataFolder folder_;
};

TEST_F(ViewRegistry, KeepsTheFrameSizeAndTheConfiguredName) {
    // Height comes before width. Both values are fractional, so rounding to whole pixels would be
    // noticed, and both are exact in binary, so plain equality works.
    View view(240.5, 320.25);
    EXPECT_EQ(view.get_frame_size(), std::make_pair(240.5, 320.25));
    EXPECT_EQ(view._height, 240.5);
    EXPECT_EQ(view._width, 320.25);
    EXPECT_EQ(view.window_name(), "registry");
    EXPECT_FALSE(view.is_closed());
}

TEST_F(ViewRegistry, TheWindowNameMustBeConfiguredAsText) {
    folder_.write("config.json", R"({"general": {"view": {}}})");
    // The reset stands between rewriting the file and building the View that has to see the new
    // contents. A missing name is a path error, while the number 7 is a type error.
    Config::_reset();
    EXPECT_THROW(View(480, 640), ConfigPathError);
    folder_.write("config.json", R"({"general": {"view": {"window_name": 7}}})");
    Config::_reset();
    EXPECT_THROW(View(480, 640), TypeError);
}

TEST_F(ViewRegistry, AnUnregisteredNameFails) {
    View view(480, 640);
    try {
        view.update_display_element("clock_element", Json::object());
        // FAIL returns from the test, so an update that throws nothing cannot pass unnoticed.
        FAIL();
    } catch (const RuntimeError& error) {
        EXPECT_EQ(std::string(error.what()), "Attempt to get an undefined display element :clock_element");
    }
}

// Pairs the name an overlay is looked up by with the class name that appears in its error text;
// update_args is a set of keywords its update accepts.
struct RegisteredOverlay {
    std::string name;
    std::string class_name;
    Json update_args;
};

void PrintTo(const RegisteredOverlay& c, std::ostream* out) { *out << c.name; }

// Uses WithParamInterface because ViewRegistry already derives from ::testing::Test; TestWithParam
// would bring in a second Test base.
class ViewRegisters : public ViewRegistry, public ::testing::WithParamInterface<RegisteredOverlay> {};

TEST_P(ViewRegisters, TheOverlayWithItsKeywords) {
    View view(480, 640);
    EXPECT_NO_THROW(view.update_display_element(GetParam().name, GetParam().update_args));
    // Adds one keyword to a copy of the arguments that were just accepted, so the error can only
    // be due to that keyword.
    Json unknown = GetParam().update_args;
    unknown["no_such_keyword"] = 1;
    try {
        view.update_display_element(GetParam().name, unknown);
        FAIL();
    } catch (const TypeError& error) {
        EXPECT_EQ(std::string(error.what()),
                  GetParam().class_name + ".update got an unexpected keyword argument 'no_such_keyword'");
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllEight, ViewRegisters,
    ::testing::Values(
        RegisteredOverlay{"area_of_interest_element", "AreaOfInterestElement", {{"width_spacing", 0.5}, {"height_spacing", 0.5}}},
        RegisteredOverlay{"extremity_circles_element", "ExtremityCirclesElement", {{"extremity_circles_dict", Json::object()}}},
        RegisteredOverlay{"exercise_display_element", "ExerciseDisplayElement", {{"exericses_repeats_dict", Json::object()}}},
        RegisteredOverlay{"facebox_display_element", "FaceBoxElement", Json::object()},
        RegisteredOverlay{"head_pos_display_element", "HeadPosElement", Json::object()},
        RegisteredOverlay{"in_air_keyboard_element", "InAirKeyboardElement",
                          {{"buttons", Json::object()}, {"hovered_keys", Json::array()}, {"clicked_keys", Json::array()},
                           {"ask_vona", false}}},
        RegisteredOverlay{"face_landmark_display_element", "FaceLandMarkElement", Json::object()},
        RegisteredOverlay{"eye_gaze_display_element", "EyeGazeElement", Json::object()}));

// The window tests run on a private X server; each test names its window after itself.
class ViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The display is set up first, before any View can open a window on it.
        testing::use_private_display();
        title_ = std::string("view ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_.write("config.json", config_with_window_name(title_));
    }
    // Closes windows that a test leaves open, such as those of views that were never asked to
    // close.
    void TearDown() override { cv::destroyAllWindows(); }

    // Passes the fixture's recorder to each view, so the requests of several views made in one
    // test add up in one list.
    std::unique_ptr<View> make_view(double height, double width, bool head_screen_top = true) {
        return std::make_unique<View>(height, width, head_screen_top, on_top_);
    }
    // Shows copies of the frame until `done` holds or the view closes; false if neither within a
    // generous number of frames.
    template <typename Predicate>
    bool show_until(View& view, const cv::Mat& frame, Predicate done) {
        // The condition is tested before the closed state, so a condition met by the closing frame
        // still counts as success. The limit applies to each call, and the test after the loop
        // covers the last frame.
        for (int shown = 0; shown < 1000; ++shown) {
            if (done()) return true;
            if (view.is_closed()) return false;
            // Overlays are drawn into the Mat that is passed in, so a copy keeps the caller's
            // frame clean for later comparison.
            cv::Mat copy = frame.clone();
            view.update_display(copy);
            // Counts the closing frame too, and keeps counting across calls within a test.
            ++shown_;
        }
        return done();
    }
    bool window_shows(const cv::Mat& frame) const {
        const cv::Mat shot = testing::capture_window(title_);
        // matchTemplate needs an image at least as large as the template. A smaller capture cannot
        // hold the whole frame anyway, so it counts as not shown yet.
        if (shot.cols < frame.cols || shot.rows < frame.rows) return false;
        cv::Mat difference;
        cv::matchTemplate(shot, frame, difference, cv::TM_SQDIFF);
        cv::Point best;
        // With squared differences the best fit is the minimum. The two null arguments skip the
        // extreme values, since only the position is needed.
        cv::minMaxLoc(difference, nullptr, nullptr, &best);
        // The closest place, compared exactly: the frame is shown one to one.
        return cv::norm(shot(cv::Rect(best, frame.size())), frame, cv::NORM_INF) == 0;
    }

    testing::TemporaryDataFolder folder_;
    std::string title_;
    std::shared_ptr<RecordingWindowOnTop> on_top_ = std::make_shared<RecordingWindowOnTop>();
    int shown_ = 0;
};

// A frame that no part of the window's own look resembles.
cv::Mat patterned_frame(int width, int height) {
    // Colours are in blue, green, red order. The bar in one corner and the disc in the middle make
    // a shifted match differ from the frame.
    cv::Mat frame = testing::plain_frame(width, height, cv::Scalar(10, 200, 30));
    cv::rectangle(frame, cv::Rect(0, 0, 40, 20), cv::Scalar(0, 0, 255), cv::FILLED);
    cv::circle(frame, cv::Point(width / 2, height / 2), 50, cv::Scalar(250, 20, 120), cv::FILLED);
    return frame;
}

TEST_F(ViewWindow, ShowsTheFrameUnderTheConfiguredTitleAndKeepsItOnTop) {
    auto view = make_view(480, 640);
    const cv::Mat frame = patterned_frame(640, 480);
    // Waits for the window to exist and then for its pixels, as a window can be found before the
    // frame has been painted.
    EXPECT_TRUE(show_until(*view, frame, [&] { return testing::find_window(title_) != 0; }));
    EXPECT_TRUE(show_until(*view, frame, [&] { return window_shows(frame); }));
    EXPECT_EQ(testing::capture_window(title_).size(), frame.size());
    EXPECT_FALSE(view->is_closed());
    // Expects one request per frame, each with the window's title: three frames shown must give
    // three equal entries.
    EXPECT_EQ(on_top_->requests, std::vector<std::string>(shown_, title_));
}

TEST_F(ViewWindow, EscapeClosesTheViewAndTheWindow) {
    auto view = make_view(480, 640);
    const cv::Mat frame = patterned_frame(640, 480);
    ASSERT_TRUE(show_until(*view, frame, [&] { return testing::find_window(title_) != 0; }));
    testing::press_key(title_, "Escape");
    // The condition never holds, so this runs until the view closes or the frame limit is reached;
    // the next check tells which.
    show_until(*view, frame, [] { return false; });
    EXPECT_TRUE(view->is_closed());
    // Every frame but the closing one asked for the window to stay on top.
    EXPECT_EQ(on_top_->requests.size(), static_cast<std::size_t>(shown_ - 1));
    // HighGUI handles window events inside waitKey, so this gives the closing window time to
    // disappear before it is looked up.
    cv::waitKey(10);
    EXPECT_EQ(testing::find_window(title_), 0u);
}

TEST_F(ViewWindow, OtherKeysAreIgnored) {
    auto view = make_view(480, 640);
    const cv::Mat frame = patterned_frame(640, 480);
    ASSERT_TRUE(show_until(*view, frame, [&] { return testing::find_window(title_) != 0; }));
    testing::press_key(title_, "a");
    testing::press_key(title_, "space");
    const int after_keys = shown_;
    // Another 200 frames give the key presses time to arrive. The loop would stop early if one of
    // them closed the view, which the next check would catch.
    show_until(*view, frame, [&] { return shown_ >= after_keys + 200; });
    EXPECT_FALSE(view->is_closed());
}

TEST_F(ViewWindow, ACloseRequestFromOutsideClosesTheView) {
    auto view = make_view(480, 640);
    const cv::Mat frame = patterned_frame(640, 480);
    ASSERT_TRUE(show_until(*view, frame, [&] { return testing::find_window(title_) != 0; }));
    testing::request_close(title_);
    show_until(*view, frame, [] { return false; });
    EXPECT_TRUE(view->is_closed());
    EXPECT_EQ(on_top_->requests.size(), static_cast<std::size_t>(shown_ - 1));
}

// What reaches the shown window while no new frame comes.
struct WindowEvent {
    const char* name;
    std::function<void(const std::string& title)> send;
    bool closes;
};

TEST_F(ViewWindow, PollingWithoutANewFrameSeesEscAndACloseRequest) {
    const std::vector<WindowEvent> events = {
        {"Esc", [](const std::string& title) { testing::press_key(title, "Escape"); }, true},
        {"a close request", testing::request_close, true},
        {"another key", [](const std::string& title) { testing::press_key(title, "a"); }, false},
    };
    for (const auto& [name, send, closes] : events) {
        auto view = make_view(480, 640);
        ASSERT_TRUE(show_until(*view, patterned_frame(640, 480), [&] { return testing::find_window(title_) != 0; }))
            << name;
        // The recorder already holds requests from the frames shown so far, including those of
        // earlier rounds, so the count is compared with this value and not with zero.
        const auto kept_on_top = on_top_->requests.size();
        send(title_);
        // Generous: the event reaches the window within a few polls.
        for (int polls = 0; polls < 300 && !view->is_closed(); ++polls) view->poll_window();
        EXPECT_EQ(view->is_closed(), closes) << name;
        EXPECT_EQ(on_top_->requests.size(), kept_on_top) << name << ": polling keeps nothing on top";
        // Destroying the view must remove its window even when the event did not close it. The
        // next round uses the same title and would otherwise find the old window.
        view.reset();
        cv::waitKey(10);
        EXPECT_EQ(testing::find_window(title_), 0u) << name;
    }
}

TEST_F(ViewWindow, PollingBeforeTheFirstFrameOpensNothingAndKeepsTheViewOpen) {
    auto view = make_view(480, 640);
    view->poll_window();
    EXPECT_FALSE(view->is_closed());
    EXPECT_EQ(testing::find_window(title_), 0u);
}

TEST_F(ViewWindow, WithoutHeadScreenTopNothingIsKeptOnTop) {
    auto view = make_view(480, 640, false);
    const cv::Mat frame = patterned_frame(640, 480);
    // Waiting for more than 20 frames as well as for the window gives a keep-on-top request many
    // chances to appear before its absence is checked.
    ASSERT_TRUE(show_until(*view, frame, [&] { return testing::find_window(title_) != 0 && shown_ > 20; }));
    EXPECT_TRUE(on_top_->requests.empty());
}

TEST_F(ViewWindow, AFrameWithoutOverlaysIsShownPlain) {
    auto view = make_view(240, 320);
    const cv::Mat frame = patterned_frame(320, 240);
    cv::Mat shown = frame.clone();
    view->update_display(shown);
    // This norm is the largest difference in any channel, so zero means that update_display
    // changed no pixel.
    EXPECT_EQ(cv::norm(shown, frame, cv::NORM_INF), 0);
    EXPECT_TRUE(show_until(*view, frame, [&] { return window_shows(frame); }));
}

// The key covers 100 pixels each way from its corner, so (40, 40) reaches to 140. Its text is
// empty, so no lettering disturbs the pixels that are checked.
Json one_key_over(int x, int y) {
    return {{"buttons",
             {{"k", {{"text", ""}, {"x", x}, {"y", y}, {"width", 100}, {"height", 100}, {"bg_colour", {0, 0, 200}}}}}},
            {"hovered_keys", Json::array()},
            {"clicked_keys", Json::array()},
            {"ask_vona", false}};
}

TEST_F(ViewWindow, OverlaysDrawInTheOrderOfTheirCreation) {
    const Json spacings = {{"width_spacing", 0.5}, {"height_spacing", 0.5}};
    const cv::Vec3b blue(255, 0, 0);
    // Keyboard first: the rectangle's edge lies over the key, unblended.
    auto keyboard_first = make_view(240, 320);
    // The first update of a name creates the overlay and fixes its place in the drawing order.
    // Pixel (80, 100) lies both on the rectangle's left edge and inside the key, so its colour
    // tells which was drawn last.
    keyboard_first->update_display_element("in_air_keyboard_element", one_key_over(40, 40));
    keyboard_first->update_display_element("area_of_interest_element", spacings);
    cv::Mat frame = testing::plain_frame(320, 240);
    keyboard_first->update_display(frame);
    // The view's own size (240 x 320) gives the rectangle (80, 60) to (240, 180).
    EXPECT_EQ(pixel(frame, 80, 100), blue);
    EXPECT_EQ(pixel(frame, 200, 60), blue);
    // Inside the key but off the rectangle's edge: 0.7 x 200 = 140 in the red channel.
    EXPECT_EQ(pixel(frame, 100, 100), cv::Vec3b(0, 0, 140));  // the key, blended

    // Rectangle first: the key is blended over it. The registry order plays no part.
    auto rectangle_first = make_view(240, 320);
    rectangle_first->update_display_element("area_of_interest_element", spacings);
    rectangle_first->update_display_element("in_air_keyboard_element", one_key_over(40, 40));
    // Drawing changed the previous frame, so each check starts from a fresh one; otherwise old
    // pixels would be blended in again.
    frame = testing::plain_frame(320, 240);
    rectangle_first->update_display(frame);
    EXPECT_EQ(pixel(frame, 80, 100), cv::Vec3b(76, 0, 140));  // 0.3 x 255 = 76.5 rounds to even
    EXPECT_EQ(pixel(frame, 200, 60), blue);                    // outside the key

    // Later updates change an overlay without moving it.
    rectangle_first->update_display_element("area_of_interest_element", spacings);
    // Had the repeated update moved the rectangle to the end, its edge would cover the key and
    // this pixel would be pure blue.
    frame = testing::plain_frame(320, 240);
    rectangle_first->update_display(frame);
    EXPECT_EQ(pixel(frame, 80, 100), cv::Vec3b(76, 0, 140));
}

}  // namespace
}  // namespace corvalo
