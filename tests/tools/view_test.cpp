#include "tools/view.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"

namespace corvalo {
namespace {

TEST(ViewWindow, Explore) {
    testing::use_private_display();
    testing::TemporaryDataFolder folder;
    folder.write("config.json", R"({"general": {"view": {"window_name": "corvalo test"}}})");
    View view(480, 640);
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(10, 200, 30));
    cv::rectangle(frame, cv::Rect(0, 0, 20, 10), cv::Scalar(0, 0, 255), cv::FILLED);
    for (int i = 0; i < 200 && !testing::find_window("corvalo test"); ++i) {
        cv::Mat copy = frame.clone();
        view.update_display(copy);
    }
    for (int i = 0; i < 50; ++i) { cv::Mat copy = frame.clone(); view.update_display(copy); }
    std::system("/tmp/xt"); std::cout << "found " << testing::find_window("corvalo test") << std::endl;
    cv::Mat shot = testing::capture_window("corvalo test");
    ASSERT_FALSE(shot.empty());
    cv::imwrite("/tmp/camera-shot.png", shot);
    std::cout << shot.cols << "x" << shot.rows << std::endl;
    testing::press_key("corvalo test", "Escape");
    for (int i = 0; i < 200 && !view.is_closed(); ++i) { cv::Mat copy = frame.clone(); view.update_display(copy); }
    EXPECT_TRUE(view.is_closed());
}

}  // namespace
}  // namespace corvalo
