#pragma once
// A fresh data folder for one test: CONFIG_PATH() names it while the object lives.

#include <filesystem>
#include <string>

#include "tools/json_editors/json.hpp"

namespace corvalo::testing {

class TemporaryDataFolder {
public:
    TemporaryDataFolder();
    ~TemporaryDataFolder();

    TemporaryDataFolder(const TemporaryDataFolder&) = delete;
    TemporaryDataFolder& operator=(const TemporaryDataFolder&) = delete;

    // Writes a file of the folder, replacing any old one.
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    // Copies the named files from a folder under tests/fixtures.
    void copy_fixture(const std::string& fixture_folder) const;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// tests/fixtures/<relative>
std::filesystem::path fixture_path(const std::string& relative);

// The data folder beside the built programs: the shipped data files and the installed models.
std::filesystem::path shipped_data_folder();

// A shipped data file.
Json read_shipped(const std::string& name);

// A data folder for corvalo_replay: these files, the shipped models, and one mode holding the events.
void write_clip_data_folder(const TemporaryDataFolder& folder, const Json& config, const Json& gestures,
                            const Json& events);

}  // namespace corvalo::testing
