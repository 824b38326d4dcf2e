// Start-up in this process on the recording desktop: broken data ends it before the camera opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "app/corvalo_run.hpp"
#include "platform/recording/recording_platform.hpp"
#include "support/borrowed_platform.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

// A picture source whose frames have run out; the test notes whether it is opened at all.
class EmptyFrameSource : public FrameSource {
public:
    cv::Mat read() override { throw EndOfFrames(); }
    void close() override {}
    double width() const override { return 64; }
    double height() const override { return 48; }
};

struct BrokenStart {
    const char* name;
    // Breaks the data folder, which holds the shipped config and gestures and a mode without events.
    std::function<void(const testing::TemporaryDataFolder&)> breakage;
    // "{folder}" stands for the data folder's path.
    std::string line;
};

void PrintTo(const BrokenStart& start, std::ostream* out) { *out << start.name; }

class StartUpBeforeTheCamera : public ::testing::TestWithParam<BrokenStart> {};

TEST_P(StartUpBeforeTheCamera, EndsWithOneLineAndNeverOpensTheCamera) {
    const auto& broken = GetParam();
    testing::TemporaryDataFolder folder;
    testing::write_clip_data_folder(folder, testing::read_shipped("config.json"), testing::read_shipped("gestures.json"),
                                    Json::object());
    broken.breakage(folder);

    recording::RecordingPlatform desktop;
    bool camera_opened = false;
    std::ostringstream errors;
    const int status = run_corvalo({testing::lend(desktop),
                                    [&] {
                                        camera_opened = true;
                                        return std::make_unique<EmptyFrameSource>();
                                    }},
                                   errors);

    EXPECT_EQ(status, 1);
    EXPECT_FALSE(camera_opened);
    std::string expected = broken.line + "\n";
    const auto folder_mark = expected.find("{folder}");
    if (folder_mark != std::string::npos) expected.replace(folder_mark, 8, folder.folder().string());
    EXPECT_EQ(errors.str(), expected);
}

void remove_file(const testing::TemporaryDataFolder& folder, const char* name) {
    std::filesystem::remove(folder.folder() / name);
}

void set_camera(const testing::TemporaryDataFolder& folder, const char* key, int value) {
    Json config = testing::read_shipped("config.json");
    config["general"]["camera"][key] = value;
    folder.write("config.json", config.dump(4));
}

INSTANTIATE_TEST_SUITE_P(
    BrokenData, StartUpBeforeTheCamera,
    ::testing::Values(
        BrokenStart{"missing_events", [](const auto& folder) { remove_file(folder, "events.json"); },
                    "corvalo: assertion failure: The data file {folder}/events.json is missing or its name does not end "
                    "with \".json\""},
        BrokenStart{"missing_mode_table", [](const auto& folder) { remove_file(folder, "mode_controller.json"); },
                    "corvalo: assertion failure: The data file {folder}/mode_controller.json is missing or its name does "
                    "not end with \".json\""},
        // The default mode makes no head module: the bound is checked at start-up all the same.
        BrokenStart{"huge_camera_width", [](const auto& folder) { set_camera(folder, "camera_w", 100000); },
                    "corvalo: invalid value (in config.json at \"general/camera/camera_w\"): general/camera/camera_w must "
                    "be a whole number from 1 to 2560, not 100000"},
        BrokenStart{"huge_camera_height", [](const auto& folder) { set_camera(folder, "camera_h", 1921); },
                    "corvalo: invalid value (in config.json at \"general/camera/camera_h\"): general/camera/camera_h must "
                    "be a whole number from 1 to 1920, not 1921"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvalo
