// The README is true of the program: each command in its code blocks runs, in a form safe for a test
// run, and every name it gives in backticks is a mode, gesture, data file, setting or file there is.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "support/program_run.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;

const fs::path source_root = fs::path(CORVALO_FIXTURES_DIR).parent_path().parent_path();
const fs::path build_root = CORVALO_BINARY_DIR;
const fs::path testdata = CORVALO_TESTDATA_DIR;
const char* const data_files[] = {"config.json", "events.json", "gestures.json", "mode_controller.json",
                                  "in_air_keyboard.json"};

std::string read_text(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

const std::string readme = read_text(source_root / "README.md");

// The README without its fenced code blocks, and the lines of those blocks.
std::pair<std::string, std::vector<std::string>> split_readme() {
    std::istringstream lines(readme);
    std::string prose;
    std::vector<std::string> commands;
    bool in_block = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("```")) {
            in_block = !in_block;
        } else if (in_block) {
            if (!line.empty()) commands.push_back(line);
        } else {
            prose += line + "\n";
        }
    }
    return {prose, commands};
}

// The parts of a command line joined by " && ".
std::vector<std::string> steps_of(const std::string& command) {
    std::vector<std::string> steps;
    std::size_t start = 0;
    for (std::size_t at; (at = command.find(" && ", start)) != std::string::npos; start = at + 4) {
        steps.push_back(command.substr(start, at - start));
    }
    steps.push_back(command.substr(start));
    return steps;
}

struct ShellResult {
    int status = -1;
    std::string output;
};

// Runs the command with /bin/sh in the source folder, standard error joined to the output.
ShellResult run_shell(const std::string& command) {
    const std::string line = "cd '" + source_root.string() + "' && { " + command + "; } 2>&1";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) return {};
    ShellResult result;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A new empty folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "corvalo-readme-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
        folder_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

// The build folder of the cmake steps, configured by the first of them.
ScratchFolder& scratch() {
    static ScratchFolder build;
    return build;
}

void setup_is_whole(const std::string&) {
    const auto syntax = run_shell("bash -n setup");
    EXPECT_EQ(syntax.status, 0) << syntax.output;
    EXPECT_TRUE((fs::status(source_root / "setup").permissions() & fs::perms::owner_exec) != fs::perms::none);
    // What setup installs is in place: every model file it checks.
    std::istringstream lines(read_text(source_root / "setup"));
    std::set<std::string> installed;
    for (const auto& entry : fs::recursive_directory_iterator(build_root / "data" / "ml_models",
                                                             fs::directory_options::follow_directory_symlink)) {
        installed.insert(entry.path().filename().string());
    }
    int models = 0;
    // Its checksum lines: 64 hexadecimal digits, a space and the file's name.
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.size() > 65 ? line.substr(65) : "";
        const bool model = line.find_first_not_of("0123456789abcdef") == 64 && line[64] == ' ' &&
                           (name.ends_with(".tflite") || name.ends_with(".dat"));
        if (!model) continue;
        ++models;
        EXPECT_TRUE(installed.contains(name)) << name << " is not in data/ml_models";
    }
    EXPECT_GT(models, 0) << "setup lists no model file";
}

void configures(const std::string& step) {
    const std::string folder_option = " -B build";
    const auto options = step.substr(step.find(folder_option) + folder_option.size());
    const auto result = run_shell("cmake -S . -B '" + scratch().folder().string() + "'" + options);
    EXPECT_EQ(result.status, 0) << result.output;
}

void offers_the_programs(const std::string&) {
    const auto result = run_shell("cmake --build '" + scratch().folder().string() + "' --target help");
    EXPECT_EQ(result.status, 0) << result.output;
    for (const char* target : {"corvalo", "corvalo_tests", "corvalo_pose_samples"}) {
        EXPECT_NE(result.output.find(std::string("... ") + target + "\n"), std::string::npos)
            << target << ":\n" << result.output;
    }
}

void starts_without_a_camera(const std::string&) {
    if (fs::exists("/dev/video0")) GTEST_SKIP() << "this machine has a camera: the run would not end";
    testing::use_private_display();
    const auto result = testing::run_program("corvalo", {});
    EXPECT_EQ(result.exit_status, 1) << result.output;
    EXPECT_NE(result.output.find("Could not read the frame"), std::string::npos) << result.output;
}

void lists_the_tests(const std::string&) {
    const auto result = run_shell("ctest --test-dir '" + build_root.string() + "' -N -R ReadmeCommands");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("ReadmeCommands.EachRunsInItsSafeForm"), std::string::npos) << result.output;
}

void writes_poses(const std::string& step) {
    const fs::path clip = testdata / "video" / "body_squats_tfjs.mp4";
    if (!fs::exists(clip)) GTEST_SKIP() << "no clip at " << clip;
    const ScratchFolder folder;
    const fs::path poses = folder.folder() / "plank_down.csv";
    std::string command = step;
    command.replace(command.find("plank_down.mp4"), 14, "'" + clip.string() + "'");
    command.replace(command.find("data/ml_models/body/default/plank_down.csv"), 42, "'" + poses.string() + "'");
    command.replace(0, std::string("./build/").size(), "'" + build_root.string() + "'/");
    const auto result = run_shell(command);
    EXPECT_EQ(result.status, 0) << result.output;
    std::istringstream lines(read_text(poses));
    int written = 0;
    std::string first_wrong;
    for (std::string line; std::getline(lines, line); ++written) {
        // The state's name begins the pose's name; then x, y and z of 33 landmarks.
        const bool pose = line.starts_with("plank_down") && std::ranges::count(line, ',') == 99;
        if (!pose && first_wrong.empty()) first_wrong = line;
    }
    EXPECT_GT(written, 0);
    EXPECT_EQ(first_wrong, "");
}

// Each step the README gives, and how a test run carries it out.
const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> safe_forms = {
    {"./setup", setup_is_whole},
    {"cmake -S . -B build", configures},
    {"cmake -S . -B build -DCORVALO_WERROR=ON", configures},
    {R"x(cmake --build build -j"$(nproc)")x", offers_the_programs},
    {R"x(cmake --build build -j"$(nproc)" --target corvalo)x", offers_the_programs},
    {"./build/corvalo", starts_without_a_camera},
    {R"x(ctest --test-dir build --output-on-failure -j"$(nproc)")x", lists_the_tests},
    {"./build/corvalo_pose_samples plank_down plank_down.mp4 >> data/ml_models/body/default/plank_down.csv",
     writes_poses},
};

TEST(ReadmeCommands, EachRunsInItsSafeForm) {
    const auto commands = split_readme().second;
    EXPECT_EQ(commands.size(), 3u) << "start, test, record poses";
    std::set<std::string> given;
    for (const auto& command : commands) {
        for (const auto& step : steps_of(command)) {
            SCOPED_TRACE(step);
            given.insert(step);
            const auto form = std::ranges::find(safe_forms, step, &decltype(safe_forms)::value_type::first);
            if (form == safe_forms.end()) {
                ADD_FAILURE() << "no safe form for the README's step: " << step;
                continue;
            }
            form->second(step);
        }
    }
    for (const auto& [step, ignored] : safe_forms) EXPECT_TRUE(given.contains(step)) << "not in the README: " << step;
}

// Every member name and text of the shipped files, at any depth.
void collect_words(const Json& value, std::set<std::string>& words) {
    if (value.is_string()) words.insert(value.get<std::string>());
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            words.insert(key);
            collect_words(member, words);
        }
    }
    if (value.is_array()) {
        for (const auto& element : value) collect_words(element, words);
    }
}

bool is_key_path(const Json& document, const std::string& path) {
    const Json* value = &document;
    std::istringstream keys(path);
    for (std::string key; std::getline(keys, key, '/');) {
        if (!value->is_object() || !value->contains(key)) return false;
        value = &value->at(key);
    }
    return true;
}

// A file path of the source folder, or of the build folder under "build/"; a part in angle brackets
// stands for any name, so only the folder before it must exist.
bool is_file_path(const std::string& path) {
    const auto fixed = path.substr(0, path.find('<'));
    return path.starts_with("build/") ? fs::exists(build_root / fixed.substr(6)) : fs::exists(source_root / fixed);
}

TEST(ReadmeNames, EveryNameInBackticksIsInTheShippedFiles) {
    std::set<std::string> words;
    for (const char* file : data_files) collect_words(testing::read_shipped(file), words);
    const Json config = testing::read_shipped("config.json");
    const auto prose = split_readme().first;
    int names = 0;
    for (auto open = prose.find('`'); open != std::string::npos; open = prose.find('`', open + 1)) {
        const auto close = prose.find('`', open + 1);
        ASSERT_NE(close, std::string::npos) << "an unclosed backtick";
        const std::string name = prose.substr(open + 1, close - open - 1);
        open = close;
        if (name.find(' ') != std::string::npos) continue;  // an error line, as the start-up error tests give it
        ++names;
        EXPECT_TRUE(words.contains(name) || is_key_path(config, name) || is_file_path(name) ||
                    fs::exists(build_root / name) || fs::exists(testing::shipped_data_folder() / name))
            << name;
    }
    EXPECT_GT(names, 20);
}

}  // namespace
}  // namespace corvalo
