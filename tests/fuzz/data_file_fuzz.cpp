// Feeds arbitrary text as one file of a copy of the shipped data folder and starts up on it without
// camera or desktop: the configuration, the class-wide data and pose samples, the gestures and
// modules, the events and their handlers, the mode table and every mode in turn. Input: one byte
// choosing the file (see data_files), then the file's text. The detectors find nothing.
//
// A failure with one of the system's errors whose line leads to the file is the expected outcome of a
// broken file; any other escape, or an error that does not lead there, aborts the run.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "body_module/body_module.hpp"
#include "core/errors.hpp"
#include "data/start_up_without_devices.hpp"
#include "hand_module/hand_module.hpp"
#include "head_module/head_module.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path pose_samples = fs::path("ml_models") / "body" / "default";
const std::vector<fs::path> data_files = {"config.json",          "events.json",
                                          "gestures.json",        "mode_controller.json",
                                          "in_air_keyboard.json", pose_samples / "squat_down.csv"};

// A copy of the shipped data files and pose samples, made once per process and removed at its end.
class DataFolderCopy {
public:
    DataFolderCopy() : path_(fs::temp_directory_path() / ("corvalo-data-fuzz-" + std::to_string(::getpid()))) {
        const fs::path shipped(CORVALO_SHIPPED_DATA_DIR);
        fs::create_directories(path_ / pose_samples);
        for (const auto& file : data_files) copy_from(shipped, file);
        copy_from(shipped, pose_samples / "squat_up.csv");
        corvalo::use_data_folder(path_);
    }
    ~DataFolderCopy() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    void copy_from(const fs::path& shipped, const fs::path& file) const {
        fs::copy_file(shipped / file, path_ / file, fs::copy_options::overwrite_existing);
    }

    fs::path path_;
};

const fs::path& folder() {
    static const DataFolderCopy copy;
    return copy.path();
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

class NoDetector : public corvalo::LandmarkDetector {
public:
    void get_raw_data(corvalo::RawData&, const cv::Mat&) override {}
};

corvalo::ModuleFactory without_detector(corvalo::ModuleKind kind) {
    kind.landmark_detector_class = [] { return std::make_unique<NoDetector>(); };
    return [kind] { return std::make_shared<corvalo::Module>(kind); };
}

void start_up() {
    corvalo::testing::start_up_without_devices(
        corvalo::ModuleTable{{"hand", without_detector(corvalo::HandModule::kind())},
                             {"head", without_detector(corvalo::HeadModule::kind())},
                             {"body", without_detector(corvalo::BodyModule::kind())}},
        [](corvalo::View&, cv::Mat&) {});
}

[[noreturn]] void unsound(const std::string& what) {
    std::cerr << what << '\n';
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const fs::path& file = data_files[bytes[0] % data_files.size()];
    const fs::path path = folder() / file;
    const std::string shipped = read_text(path);
    write_text(path, std::string(reinterpret_cast<const char*>(bytes) + 1, size - 1));
    try {
        start_up();
    } catch (const corvalo::Error& error) {
        if (!corvalo::testing::leads_to_the_file(error, file.filename().string())) {
            unsound("The error does not name " + file.string() + ": " + corvalo::describe_error(error));
        }
    } catch (const std::exception& error) {
        unsound(std::string("Not one of the system's errors: ") + error.what());
    }
    write_text(path, shipped);
    return 0;
}
