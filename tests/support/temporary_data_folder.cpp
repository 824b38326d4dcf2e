/*
 * Gives a test its own data folder and fills it from text, fixtures or the shipped files. The
 * constructor creates the folder, makes it the program's data folder and then resets Config; the
 * destructor resets Config again and deletes the folder. The clip helper writes a complete set of
 * JSON files through such an object.
 */
#include "support/temporary_data_folder.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo::testing {

TemporaryDataFolder::TemporaryDataFolder() {
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, and the counter separates
    // folders within one of them.
    folder_ = std::filesystem::temp_directory_path() /
              ("corvalo-data-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process id can come round again, so leftovers under the same name are cleared first.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    use_data_folder(folder_);
    Config::_reset();
}

TemporaryDataFolder::~TemporaryDataFolder() {
    Config::_reset();
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor. Symbolic links are removed without following them, so linked models survive.
    std::filesystem::remove_all(folder_, ignored);
}

void TemporaryDataFolder::write(const std::string& name, const std::string& text) const {
    const auto path = folder_ / name;
    // The name may hold subfolders, such as "a/b.json".
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // A failed open also ends here, because the stream keeps its failed state through the write.
    if (!file) throw std::runtime_error("cannot write fixture " + path.string());
}

std::string TemporaryDataFolder::read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream file(folder_ / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void TemporaryDataFolder::copy_fixture(const std::string& fixture_folder) const {
    // The contents go directly into the data folder, not into a subfolder named after the fixture.
    std::filesystem::copy(fixture_path(fixture_folder), folder_,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

std::filesystem::path fixture_path(const std::string& relative) {
    return std::filesystem::path(CORVALO_FIXTURES_DIR) / relative;
}

std::filesystem::path shipped_data_folder() { return std::filesystem::path(CORVALO_BINARY_DIR) / "data"; }

Json read_shipped(const std::string& name) {
    std::ifstream file(shipped_data_folder() / name);
    return Json::parse(file);
}

void write_clip_data_folder(const TemporaryDataFolder& folder, const Json& config, const Json& gestures,
                            const Json& events) {
    folder.write("config.json", config.dump(4));
    folder.write("gestures.json", gestures.dump(4));
    Json mode = Json::array();
    // The mode lists the event names, which are the keys of `events`: {"drag": ...} gives the mode
    // "test" the list ["drag"]. That mode is the default and is followed by itself.
    for (const auto& [name, definition] : events.items()) mode.push_back(name);
    folder.write("events.json", events.dump(4));
    folder.write("mode_controller.json",
                 Json{{"modes", {{"test", mode}}}, {"iteration_order", {{"test", "test"}}}, {"default", "test"}}.dump(4));
    // The target is made absolute because a relative one would be resolved from the folder that
    // holds the link. Creating the link throws if it already exists, so call this once for each
    // folder.
    std::filesystem::create_directory_symlink(std::filesystem::absolute(shipped_data_folder() / "ml_models"),
                                              folder.folder() / "ml_models");
}

}  // namespace corvalo::testing
