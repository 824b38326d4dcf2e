// Whole-program runs on broken copies of the shipped data folder: the one line a person reads says
// what is wrong and in which file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <opencv2/videoio.hpp>

#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;

struct BrokenData {
    const char* name;
    // The data file to change (its shipped text is read first), or to delete.
    const char* file;
    std::function<void(Json&)> change;  // empty: the file is deleted
    // "{folder}" stands for the data folder's path.
    const char* expected_line;
};

// GoogleTest finds this function by argument-dependent lookup and prints a failing case by its
// name, where it would otherwise dump the bytes of the struct.
void PrintTo(const BrokenData& data, std::ostream* out) { *out << data.name; }

class StartupError : public ::testing::TestWithParam<BrokenData> {};

// A copy of the shipped data folder, a two-frame clip, and the program's last line on it.
TEST_P(StartupError, NamesWhatIsMissingAndWhere) {
    const auto& broken = GetParam();
    testing::use_private_display();
    testing::TemporaryDataFolder folder;
    const fs::path shipped = testing::shipped_data_folder();
    for (const char* name : {"config.json", "events.json", "gestures.json", "mode_controller.json", "in_air_keyboard.json"}) {
        // The std::string makes this a comparison of text, not of pointers. A case without a
        // change skips its file, so the folder never gets it; for missing_file that is
        // events.json.
        if (name == std::string(broken.file) && !broken.change) continue;
        // Each file is parsed and written again, so a change works on the parsed document and
        // leaves the shipped file as it is.
        Json document = testing::read_shipped(name);
        if (name == std::string(broken.file)) broken.change(document);
        folder.write(name, document.dump(4));
    }
    // The models are linked, not copied. The target is made absolute because a relative one would
    // be resolved from the folder that holds the link, not from the working directory.
    fs::create_directory_symlink(fs::absolute(shipped / "ml_models"), folder.folder() / "ml_models");
    const fs::path clip = folder.folder() / "clip.avi";
    {
        // The writer has its own block so that its destructor closes the file before the program
        // opens it. Size takes width then height and Mat takes rows then columns, so both describe
        // a picture 64 wide and 48 high.
        cv::VideoWriter writer(clip.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, cv::Size(64, 48));
        for (int frame = 0; frame < 2; ++frame) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(0)));
    }

    const auto result = testing::run_program("corvalo_replay", {clip.string(), folder.folder().string()});

    EXPECT_EQ(result.exit_status, 1) << result.output;
    std::string expected = std::string(broken.expected_line) + "\n";
    // The mark is 8 characters long, and only its first occurrence is replaced. Only missing_file
    // has one, as the folder's path is not known until the test runs.
    const auto folder_mark = expected.find("{folder}");
    if (folder_mark != std::string::npos) expected.replace(folder_mark, 8, folder.folder().string());
    EXPECT_TRUE(result.output.ends_with(expected)) << "expected the last line " << expected << "got:\n" << result.output;
    std::istringstream lines(result.output);
    int error_lines = 0;
    // Other output may come before the error, but exactly one line may begin with the program's
    // prefix, so an error reported twice fails here.
    for (std::string line; std::getline(lines, line);) error_lines += line.starts_with("corvalo: ") ? 1 : 0;
    EXPECT_EQ(error_lines, 1) << "one line about the error:\n" << result.output;
}

// The last argument makes each case's name part of its test's name, so names must differ and keep
// to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BrokenCopies, StartupError,
    ::testing::Values(
        BrokenData{"missing_key", "mode_controller.json", [](Json& modes) { modes.erase("iteration_order"); },
                   "corvalo: missing key \"iteration_order\" in mode_controller.json"},
        BrokenData{"unknown_default_mode", "mode_controller.json", [](Json& modes) { modes["default"] = "nosuchmode"; },
                   "corvalo: mode \"nosuchmode\" does not exist (in mode_controller.json at \"default\")"},
        BrokenData{"unknown_module", "gestures.json",
                   [](Json& gestures) { gestures["tail"] = {{"index_pinch", {{"wagging", true}}}}; },
                   "corvalo: module \"tail\" does not exist (in gestures.json at \"tail\")"},
        BrokenData{"unknown_event_of_a_mode", "mode_controller.json",
                   [](Json& modes) { modes["modes"][modes["default"].get<std::string>()].push_back("nosuchevent"); },
                   "corvalo: event \"nosuchevent\" does not exist (in events.json)"},
        BrokenData{"missing_config_path", "config.json", [](Json& config) { config["handlers"]["mouse"].erase("smoothing"); },
                   "corvalo: missing key path (in config.json): handlers/mouse/smoothing does not exist."},
        BrokenData{"unknown_layout_of_a_key", "in_air_keyboard.json",
                   [](Json& keyboard) { keyboard["keys"]["?123"]["action"][1][0] = "symbolz"; },
                   "corvalo: error (in in_air_keyboard.json at \"keys/?123/action\"): Unknown keyboard layout: symbolz"},
        BrokenData{"missing_file", "events.json", {},
                   "corvalo: assertion failure: The data file {folder}/events.json is missing or its name does not end "
                   "with \".json\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvalo
