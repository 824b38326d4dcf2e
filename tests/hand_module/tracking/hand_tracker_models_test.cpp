// Making the tracker from model files that are missing, damaged or the wrong model.
#include <unistd.h>
#include <filesystem>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "hand_module/tracking/hand_tracker.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo::hand_tracking {
namespace {

namespace fs = std::filesystem;

// Builds the tracker from a temporary folder that each test fills with copies of the installed
// models, leaving one out, cutting one short or putting one under another's name. The error text
// is then searched for the full path of the model at fault. The installed files are read but not
// changed.
const fs::path installed_models = testing::shipped_data_folder() / "ml_models/hand";

// Owns the temporary folder: made empty on construction and removed with its contents on
// destruction.
class ModelFolder {
public:
    // The process id keeps test processes running side by side apart. Within one process the path
    // is the same each time, so two of these must not be alive together.
    ModelFolder() : folder_(fs::temp_directory_path() / ("corvalo-hand-models-" + std::to_string(::getpid()))) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~ModelFolder() { fs::remove_all(folder_); }
    // Source and target names are separate so that a model can be stored under the other model's
    // name.
    void copy(const std::string& from, const std::string& to) const {
        fs::copy_file(installed_models / from, folder_ / to, fs::copy_options::overwrite_existing);
    }
    void truncate(const std::string& name, std::uintmax_t size) const { fs::resize_file(folder_ / name, size); }
    const fs::path& path() const { return folder_; }

private:
    fs::path folder_;
};

// Returns the message of a RuntimeError, or a fixed text when nothing is thrown, so that the
// substring check fails readably. An exception of another type passes through and fails the test.
std::string error_making(const fs::path& folder) {
    try {
        make_hand_tracker(folder, {}, 1);
    } catch (const RuntimeError& error) {
        return error.what();
    }
    return "no error";
}

TEST(HandTrackerModels, MissingPalmModelIsNamed) {
    ModelFolder folder;
    folder.copy("hand_landmark_full.tflite", "hand_landmark_full.tflite");
    EXPECT_THAT(error_making(folder.path()),
                ::testing::HasSubstr((folder.path() / "palm_detection_full.tflite").string()));
}

TEST(HandTrackerModels, DamagedLandmarkModelIsNamed) {
    ModelFolder folder;
    folder.copy("palm_detection_full.tflite", "palm_detection_full.tflite");
    folder.copy("hand_landmark_full.tflite", "hand_landmark_full.tflite");
    // Cut after copying, so the file exists and has a valid beginning but lacks its end.
    folder.truncate("hand_landmark_full.tflite", 100000);
    EXPECT_THAT(error_making(folder.path()),
                ::testing::HasSubstr((folder.path() / "hand_landmark_full.tflite").string()));
}

TEST(HandTrackerModels, AModelInTheWrongPlaceIsRefusedByItsShapes) {
    ModelFolder folder;
    // The file is an intact model, so loading it succeeds and the tensor shapes are what gives it
    // away.
    folder.copy("hand_landmark_full.tflite", "palm_detection_full.tflite");
    folder.copy("hand_landmark_full.tflite", "hand_landmark_full.tflite");
    const std::string message = error_making(folder.path());
    EXPECT_THAT(message, ::testing::HasSubstr((folder.path() / "palm_detection_full.tflite").string()));
    EXPECT_THAT(message, ::testing::HasSubstr("expected [1, 192, 192, 3]"));
}

}  // namespace
}  // namespace corvalo::hand_tracking
