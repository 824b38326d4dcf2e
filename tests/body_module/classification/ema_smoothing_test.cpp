// The smoothing of classification results: the weights of the window and its length.
#include "body_module/classification/ema_smoothing.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace corvalo {
namespace {

// Checks the smoothing of votes over a window of ten inputs, in which each entry weighs 0.7 times
// the next newer one. This function gives the sum of the weights 1, 0.7, 0.49 and so on as a
// geometric series, e.g. 1.7 for two entries and about 3.24 for ten, and the expected values are
// built from it. A smoother keeps its window between calls, so the order of the inputs decides the
// result.
double weight_sum(int entries) { return (1.0 - std::pow(0.7, entries)) / 0.3; }

struct Case {
    const char* what;
    std::vector<PoseVotes> inputs;  // oldest first
    SmoothedVotes expected;
};

TEST(EMASmoothing, NewerEntriesWeighMoreAndAbsentClassesCountAsZero) {
    // `none` is an input without any class. It still takes a place in the window: in {ten, none}
    // the vote of 10 has aged to the weight 0.7, giving 7 / 1.7, about 4.12.
    const PoseVotes ten{{"A", 10}}, none{}, other{{"B", 10}};
    const Case cases[] = {
        {"the first input passes", {ten}, {{"A", 10.0}}},
        {"newest only, in a full window", {other, other, other, other, other, other, other, other, other, ten},
         {{"A", 10.0 / weight_sum(10)}, {"B", 10.0 * (weight_sum(10) - 1.0) / weight_sum(10)}}},
        {"two newest", {other, other, other, other, other, other, other, other, ten, ten},
         {{"A", 10.0 * 1.7 / weight_sum(10)}, {"B", 10.0 * (weight_sum(10) - 1.7) / weight_sum(10)}}},
        {"an entry without the class still counts", {ten, none}, {{"A", 7.0 / 1.7}}},
        {"ten of ten", std::vector<PoseVotes>(10, ten), {{"A", 10.0}}},
        {"empty inputs", {none, none}, {}},
    };
    for (const Case& c : cases) {
        EMASmoothing smoother;
        SmoothedVotes result;
        // Only the result after the last input is kept and compared, with a fresh smoother for
        // each case.
        for (const PoseVotes& input : c.inputs) result = smoother(input);
        // The equal size rules out extra classes, which the loop over the expected names would not
        // notice.
        ASSERT_EQ(result.size(), c.expected.size()) << c.what;
        for (const auto& [name, value] : c.expected) EXPECT_NEAR(result.at(name), value, 1e-9) << c.what << " " << name;
    }
    // The formula against rounded figures, for a class voted 10 in the newest one, two and three
    // entries of a full window; 2.19 is 1 + 0.7 + 0.49.
    EXPECT_NEAR(10.0 / weight_sum(10), 3.09, 0.005);
    EXPECT_NEAR(10.0 * 1.7 / weight_sum(10), 5.25, 0.005);
    EXPECT_NEAR(10.0 * 2.19 / weight_sum(10), 6.76, 0.005);
}

TEST(EMASmoothing, AClassLeavesTheResultsTenInputsAfterItsLastVote) {
    EMASmoothing smoother;
    smoother({{"A", 10}});
    // After nine empty inputs the vote is the oldest of ten entries and still counts; the tenth
    // pushes it out.
    for (int i = 0; i < 9; ++i) {
        const SmoothedVotes result = smoother({});
        ASSERT_TRUE(result.contains("A")) << "after " << i + 1 << " empty inputs";
    }
    EXPECT_FALSE(smoother({}).contains("A"));
    EXPECT_EQ(smoother.window_data.size(), 10u);
}

}  // namespace
}  // namespace corvalo
