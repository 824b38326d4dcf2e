// The body's class-wide data at the program's start: a pose sample file that cannot be read ends
// the start before the camera is opened, naming the file and line.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"

namespace corvalo {
namespace {

TEST(BodyStartUp, AMalformedPoseSampleEndsTheStartNamingTheFileAndLine) {
    testing::use_private_display();
    testing::TemporaryDataFolder folder;
    std::ifstream shipped(testing::shipped_data_folder() / "config.json");
    std::ostringstream config;
    config << shipped.rdbuf();
    folder.write("config.json", config.str());
    folder.write("ml_models/body/default/squat_up.csv", "standing,1,2,3\n");
    const auto result = testing::run_program("corvalo_replay", {"/nonexistent.avi", folder.folder().string()});
    EXPECT_EQ(result.exit_status, 1) << result.output;
    EXPECT_NE(result.output.find("ml_models/body/default/squat_up.csv:1"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Could not read the frame"), std::string::npos)
        << "the run ended before the camera was opened: " << result.output;
}

}  // namespace
}  // namespace corvalo
