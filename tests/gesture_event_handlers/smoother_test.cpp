/*
 * Checks a moving average over the last values given, and the reading of its window size from the
 * configuration. A window must hold at least one value, whether it is passed to the constructor or
 * configured, and a bad setting is refused with an error naming its path and value.
 */
#include "gesture_event_handlers/smoother.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/errors.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"

namespace corvalo {
namespace {

TEST(SmootherTest, AveragesTheLastValuesOfItsWindow) {
    struct Case {
        std::size_t window;
        std::vector<double> given;
        std::vector<double> expected;
    };
    // Until the window is full, the average covers the values so far: with window 3, 10 then 20
    // gives 15. The fourth value pushes out the first: (20 + 30 + 40) / 3 = 30.
    const std::vector<Case> cases = {
        {3, {10, 20, 30, 40}, {10, 15, 20, 30}},
        {1, {10, -20.5, 30}, {10, -20.5, 30}},
        {2, {1, 0, 0, 4}, {1, 0.5, 0, 2}},
    };
    for (const auto& c : cases) {
        Smoother smoother(c.window);
        std::vector<double> smoothed;
        for (const double value : c.given) smoothed.push_back(smoother.smooth(value));
        EXPECT_EQ(smoothed, c.expected) << "window " << c.window;
    }
}

TEST(SmootherTest, AnEmptyWindowIsRefused) { EXPECT_THROW(Smoother(0), ValueError); }

TEST(SmootherTest, TheConfiguredWindowMustBeAWholeNumberOfAtLeastOne) {
    testing::TemporaryDataFolder folder;
    for (const std::string value : {"0", "-1", "2.5", "\"3\"", "true", "null", "[3]"}) {
        folder.write("config.json", R"({"handlers": {"mouse": {"smoothing": )" + value + "}}}");
        // The reset follows the write so that the new file is used, not settings loaded in an
        // earlier round.
        Config::_reset();
        try {
            Smoother::window_from_config("handlers/mouse/smoothing");
            ADD_FAILURE() << value << " was accepted";
        } catch (const ValueError& error) {
            EXPECT_EQ(std::string(error.what()), "handlers/mouse/smoothing must be a whole number of at least 1, not " +
                                                     Json::parse(value).dump());
        }
    }
    folder.write("config.json", R"({"handlers": {"mouse": {"smoothing": 4}}})");
    Config::_reset();
    EXPECT_EQ(Smoother::window_from_config("handlers/mouse/smoothing"), 4u);
    // An absent path raises a different error from a bad value.
    EXPECT_THROW(Smoother::window_from_config("handlers/zoom/smoothing"), ConfigPathError);
}

}  // namespace
}  // namespace corvalo
