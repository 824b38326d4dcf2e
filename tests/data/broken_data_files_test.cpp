// Broken copies of the shipped data folder, loaded as the program starts: the configuration, the
// class-wide data, then every mode built in turn on the recording back end with frames passed and
// drawn in each. Every value the program reads is replaced by values of the wrong shape; each copy
// either loads or fails with one of the system's errors naming the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <opencv2/imgcodecs.hpp>

#include "app/error_report.hpp"
#include "body_module/body_landmark_detector.hpp"
#include "body_module/body_module.hpp"
#include "core/errors.hpp"
#include "data/start_up_without_devices.hpp"
#include "hand_module/hand_landmark_detector.hpp"
#include "hand_module/hand_module.hpp"
#include "head_module/head_landmark_detector.hpp"
#include "head_module/head_module.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> data_files = {"config.json", "events.json", "gestures.json", "mode_controller.json",
                                             "in_air_keyboard.json"};
const fs::path pose_samples = fs::path("ml_models") / "body" / "default";

fs::path testdata_folder() {
    const fs::path folder(CORVALO_TESTDATA_DIR);
    return fs::is_directory(folder / "hands") ? folder : fs::path();
}

// What a real detector finds in one picture, given back for every frame without a model.
class ReplayDetector : public LandmarkDetector {
public:
    explicit ReplayDetector(std::shared_ptr<const RawData> seen) : seen_(std::move(seen)) {}
    void get_raw_data(RawData& raw_data, const cv::Mat&) override {
        for (const auto& bodypart : seen_->get_bodyparts()) {
            for (const auto& [name, coordinates] : *seen_->get_data(bodypart)) {
                raw_data.add_landmark(bodypart, name, coordinates);
            }
        }
    }

private:
    std::shared_ptr<const RawData> seen_;
};

template <typename Detector>
std::shared_ptr<const RawData> detect_once(const std::string& picture) {
    auto seen = std::make_shared<RawData>();
    Detector().get_raw_data(*seen, cv::imread((testdata_folder() / picture).string()));
    return seen;
}

// A module kind with its real positions and gestures over landmarks seen once. The detectors' own
// settings (the camera size, the hand tracker's) are checked by their tests.
ModuleFactory replaying(ModuleKind kind, std::shared_ptr<const RawData> seen) {
    kind.landmark_detector_class = [seen] { return std::make_unique<ReplayDetector>(seen); };
    return [kind] { return std::make_shared<Module>(kind); };
}

struct SeenLandmarks {
    std::shared_ptr<const RawData> hand, head, body;
};

// The start-up with module kinds replaying what their detectors saw, the overlays drawn.
void start_up_and_visit_every_mode(const SeenLandmarks& seen) {
    testing::start_up_without_devices(ModuleTable{{"hand", replaying(HandModule::kind(), seen.hand)},
                                                  {"head", replaying(HeadModule::kind(), seen.head)},
                                                  {"body", replaying(BodyModule::kind(), seen.body)}},
                                      [](View& view, cv::Mat& frame) { view.update_display(frame); });
}

constexpr const char* loaded = "loaded";
constexpr const char* fault = "FAULT: ";

// "loaded", the line a person reads when the load fails with one of the system's errors naming the
// file, or what is wrong with the failure after "FAULT: ".
std::string outcome_of(const std::function<void()>& load, const std::string& file) {
    try {
        load();
        return loaded;
    } catch (const Error& error) {
        const std::string line = describe_error(error);
        if (testing::leads_to_the_file(error, file)) return line;
        return fault + std::string("the error does not name the file: ") + line;
    } catch (const std::exception& error) {
        return fault + std::string("not one of the system's errors: ") + error.what();
    }
}

bool is_fault(const std::string& outcome) { return outcome.starts_with(fault); }

// Values of the wrong shape for `value`: every other kind, for a number also numbers out of any
// range, and for an array also one element fewer and one more.
std::vector<Json> wrong_shapes(const Json& value) {
    std::vector<Json> shapes = {"text", 0, nullptr, true, Json::object(), Json::array()};
    if (value.is_number()) {
        shapes.insert(shapes.end(), {-1, 1e308, std::numeric_limits<std::uint64_t>::max()});
        if (value.is_number_integer()) shapes.push_back(2.5);
    }
    if (value.is_array() && !value.empty()) {
        Json shorter = value;
        shorter.erase(shorter.size() - 1);
        Json longer = value;
        longer.push_back(value.front());
        shapes.insert(shapes.end(), {shorter, longer});
    }
    std::erase(shapes, value);
    return shapes;
}

// What tells apart values that one piece of code reads: the kind, an object's member names and
// "type", an array's length and its elements' signatures.
Json signature(const Json& value) {
    if (value.is_object()) {
        Json names = Json::array();
        for (const auto& [key, member] : value.items()) names.push_back(key);
        return {names, value.contains("type") ? value.at("type") : Json()};
    }
    if (value.is_array()) {
        Json elements = Json::array();
        for (const auto& element : value) elements.push_back(signature(element));
        return elements;
    }
    return value.type_name();
}

// Every value under `value` with its pointer, outermost first. Of siblings with one signature (the
// keys of a layout, the elements of a list) only the first two are entered; the rest are listed
// themselves.
void every_value(const Json& value, const Json::json_pointer& at, std::vector<Json::json_pointer>& found) {
    found.push_back(at);
    std::vector<Json> seen;
    auto visit = [&](const Json& member, const Json::json_pointer& member_at) {
        const Json member_signature = signature(member);
        if (std::ranges::count(seen, member_signature) < 2) {
            every_value(member, member_at, found);
        } else {
            found.push_back(member_at);
        }
        seen.push_back(member_signature);
    };
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) visit(member, at / key);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) visit(value[i], at / i);
    }
}

// "a/b/0", as the configuration's key paths read.
std::string key_path(const Json::json_pointer& pointer) { return pointer.to_string().substr(pointer.empty() ? 0 : 1); }

class BrokenDataFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (testdata_folder().empty()) return;
        // Drawing on one thread: the pictures are small, and idle workers spinning cost more.
        drawing_threads = cv::getNumThreads();
        cv::setNumThreads(1);
        testing::use_private_display();
        use_data_folder(testing::shipped_data_folder());
        Config::_reset();
        seen = {detect_once<HandLandmarkDetector>("hands/hand_palm_open_spread_hagrid.png"),
                detect_once<HeadLandmarkDetector>("faces/face_neutral_frontal_grace_hopper.jpg"),
                detect_once<BodyLandmarkDetector>("body/body_squat_deep_tfjs_squats_f010.jpg")};
    }

    static void TearDownTestSuite() { cv::setNumThreads(drawing_threads); }

    void SetUp() override {
        if (testdata_folder().empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
        const fs::path shipped = testing::shipped_data_folder();
        for (const auto& name : data_files) shipped_text[name] = read_text(shipped / name);
        restore_shipped_files();
        fs::create_directories(folder.folder() / pose_samples);
        for (const auto& entry : fs::directory_iterator(shipped / pose_samples)) {
            fs::copy_file(entry.path(), folder.folder() / pose_samples / entry.path().filename());
        }
    }

    static std::string read_text(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    void restore_shipped_files() const {
        for (const auto& [name, text] : shipped_text) folder.write(name, text);
    }

    // The outcome of loading the folder with `file` holding `text`; the file's text is put back.
    std::string load_with(const fs::path& file, const std::string& text) {
        const fs::path path = folder.folder() / file;
        const std::string original = read_text(path);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const std::string outcome = outcome_of(
            [] { start_up_and_visit_every_mode(seen); }, file.filename().string());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
        return outcome;
    }

    static inline SeenLandmarks seen;
    static inline int drawing_threads = 0;
    testing::TemporaryDataFolder folder;
    std::map<std::string, std::string> shipped_text;
};

TEST_F(BrokenDataFolder, TheShippedCopyLoadsInEveryMode) {
    EXPECT_EQ(outcome_of([] { start_up_and_visit_every_mode(seen); }, ""), loaded);
}

// Each sample line is a name and 99 numbers; the first line of each file is broken.
TEST_F(BrokenDataFolder, PoseSampleLinesThatAreNotANameAndNumbersFailNamingTheFile) {
    for (const auto& entry : fs::directory_iterator(folder.folder() / pose_samples)) {
        const fs::path file = pose_samples / entry.path().filename();
        const std::string text = read_text(entry.path());
        const std::string first_line = text.substr(0, text.find('\n'));
        const std::string rest = text.substr(first_line.size());
        const std::string name = first_line.substr(0, first_line.find(','));
        const std::string numbers = first_line.substr(name.size());
        const std::string last_number = first_line.substr(first_line.rfind(',') + 1);
        const std::string without_last = first_line.substr(0, first_line.rfind(','));
        const std::vector<std::string> broken_lines = {
            name + ",text" + numbers.substr(numbers.find(',', 1)), name + ",nan" + numbers.substr(numbers.find(',', 1)),
            without_last + ",inf", without_last + ",-inf", without_last + ",1e999", without_last + ",",
            without_last, first_line + "," + last_number, "", "\"" + first_line, std::string("\xff\x00\x01", 3)};
        for (const auto& line : broken_lines) {
            const std::string outcome = load_with(file, line + rest);
            EXPECT_TRUE(outcome.starts_with("corvalo: ") && outcome.find(file.filename().string()) != std::string::npos)
                << file << " starting " << ::testing::PrintToString(line.substr(0, 60)) << ": " << outcome;
        }
        EXPECT_EQ(load_with(file, "\"a, quoted name\"" + numbers + rest), loaded);
    }
}

class BrokenDataFile : public BrokenDataFolder, public ::testing::WithParamInterface<std::string> {};

TEST_P(BrokenDataFile, EveryValueOfTheWrongShapeLoadsOrFailsNamingTheFile) {
    const std::string& file = GetParam();
    const Json shipped = Json::parse(shipped_text.at(file));
    std::vector<Json::json_pointer> pointers;
    every_value(shipped, Json::json_pointer(), pointers);
    for (const auto& pointer : pointers) {
        for (const Json& shape : wrong_shapes(shipped.at(pointer))) {
            Json broken = shipped;
            broken.at(pointer) = shape;
            const std::string outcome = load_with(file, broken.dump(4));
            EXPECT_FALSE(is_fault(outcome))
                << file << " at \"" << key_path(pointer) << "\" holding " << shape.dump() << ": " << outcome;
        }
    }
}

TEST_P(BrokenDataFile, TextThatIsNotJsonFailsNamingTheFile) {
    const std::string& file = GetParam();
    const std::string& text = shipped_text.at(file);
    const std::string binary("\x7f" "ELF\x02\x01\x00\xff\xfe", 9);
    // A number beyond any real: the parser refuses it rather than giving infinity.
    std::string overflowing = text;
    overflowing.insert(overflowing.find(':') + 1, " 1e999,");
    for (const std::string& broken : {text.substr(0, text.size() / 2), std::string(), binary, overflowing}) {
        const std::string outcome = load_with(file, broken);
        EXPECT_TRUE(outcome.starts_with("corvalo: ") && outcome.find(file) != std::string::npos)
            << file << " holding " << ::testing::PrintToString(broken.substr(0, 40)) << ": " << outcome;
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedFiles, BrokenDataFile, ::testing::ValuesIn(data_files), [](const auto& info) {
    return info.param.substr(0, info.param.find('.'));
});

}  // namespace
}  // namespace corvalo
