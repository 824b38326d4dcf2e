/*
 * Checks how the camera's width and height are read from general/camera and how the start-up check
 * judges the same values. Each case writes its own config.json into a temporary data folder and
 * resets Config before anything is read. A side must be a whole number, up to 2560 for the width
 * and 1920 for the height. The start-up check refuses the bad values that the readers refuse, but
 * lets a missing side pass.
 */
#include "head_module/head_frame_size.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/errors.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"

namespace corvalo {
namespace {

class HeadFrameSizeTest : public ::testing::Test {
protected:
    void use_camera(const std::string& camera_members) {
        // The members are pasted in as JSON text, so a case can hold a string, a fraction or a
        // number too large for an int.
        folder.write("config.json", R"({"general": {"camera": {)" + camera_members + "}}}");
        Config::_reset();
    }

    testing::TemporaryDataFolder folder;
};

// Each key on its own, the other one valid: what is read, or that the value is refused, naming
// config.json and the key both when read and at start-up.
TEST_F(HeadFrameSizeTest, EachSideIsAWholeNumberFromOneToItsBound) {
    struct Case {
        const char* key;
        const char* value;
        std::optional<int> read;  // empty: refused
    };
    // The bounds differ by side: 2560 is accepted as a width and refused as a height. 480.0 is
    // refused although its value is whole, and 18446744073709551615 is 2^64 - 1, far outside int.
    const Case cases[] = {
        {"camera_w", "0", std::nullopt},      {"camera_w", "1", 1},
        {"camera_w", "2560", 2560},           {"camera_w", "2561", std::nullopt},
        {"camera_w", "100000", std::nullopt}, {"camera_w", "-640", std::nullopt},
        {"camera_w", "640.5", std::nullopt},  {"camera_w", "\"640\"", std::nullopt},
        {"camera_w", "18446744073709551615", std::nullopt},
        {"camera_h", "0", std::nullopt},      {"camera_h", "1", 1},
        {"camera_h", "1920", 1920},           {"camera_h", "1921", std::nullopt},
        {"camera_h", "2560", std::nullopt},   {"camera_h", "100000", std::nullopt},
        {"camera_h", "480.0", std::nullopt},  {"camera_h", "true", std::nullopt},
    };
    for (const auto& [key, value, read] : cases) {
        const std::string path = std::string("general/camera/") + key;
        SCOPED_TRACE(path + " = " + value);
        const bool width = std::string(key) == "camera_w";
        use_camera(width ? std::string(R"("camera_h": 480, "camera_w": )") + value
                         : std::string(R"("camera_w": 640, "camera_h": )") + value);
        const auto read_side = width ? read_head_frame_width : read_head_frame_height;
        if (read) {
            EXPECT_EQ(read_side(), *read);
            EXPECT_NO_THROW(check_head_frame_size());
            continue;
        }
        // The lambda drops the reader's result so that both calls fit one type and face the same
        // checks.
        const std::function<void()> attempts[] = {[&] { read_side(); }, check_head_frame_size};
        for (const auto& attempt : attempts) {
            try {
                attempt();
                ADD_FAILURE() << "accepted";
            } catch (const ValueError& error) {
                EXPECT_EQ(error.data_file(), "config.json");
                EXPECT_EQ(error.key_path(), path);
                // The message must quote the value as the JSON spells it, so "640" is looked for
                // with its quotation marks.
                EXPECT_NE(std::string(error.what()).find(value), std::string::npos) << error.what();
            }
        }
    }
}

TEST_F(HeadFrameSizeTest, AMissingSideFailsWhenReadButNotAtStartUp) {
    use_camera(R"("camera_w": 640)");
    EXPECT_EQ(read_head_frame_width(), 640);
    EXPECT_THROW(read_head_frame_height(), ConfigPathError);
    EXPECT_NO_THROW(check_head_frame_size());
    // Here the whole general/camera path is absent, not just one of its members.
    folder.write("config.json", "{}");
    Config::_reset();
    EXPECT_THROW(read_head_frame_width(), ConfigPathError);
    EXPECT_NO_THROW(check_head_frame_size());
}

}  // namespace
}  // namespace corvalo
