// The nearest-neighbour classifier: which files feed which class, the distance, the ten nearest,
// and sample files that cannot be read.
#include "body_module/classification/pose_classification.hpp"
#include "body_module/classification/pose_sample_file.hpp"

#include <cmath>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "body_module/support/pose_fixtures.hpp"
#include "core/errors.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using testing::knee_moved;
using testing::sample_line;
using testing::sample_lines;
using testing::small_pose;
using ::testing::HasSubstr;

// classifier() reads the folder when it is called, so a test writes its sample files first. What
// the loading reports collects in diagnostics.
class PoseClassificationTest : public ::testing::Test {
protected:
    testing::TemporaryDataFolder folder;
    std::ostringstream diagnostics;

    PoseClassification classifier(std::vector<std::string> classes) {
        return PoseClassification(folder.folder(), std::move(classes), diagnostics);
    }
};

// Six samples are expected: 2 from A.csv, 3 from A_calibrated.csv and 1 from B.csv. B_calibrated
// is listed although it has no file, and that is no error.
TEST_F(PoseClassificationTest, ReadsTheSelectedAndCalibratedFilesOnlyAndSaysSo) {
    folder.write("A.csv", sample_lines(2, "a", small_pose()));
    folder.write("A_calibrated.csv", sample_lines(3, "ac", small_pose()));
    folder.write("B.csv", sample_lines(1, "b", knee_moved(1.f, 0.f)));
    folder.write("C.csv", sample_lines(4, "c", small_pose()));
    // The extension must match in case: these four samples would raise the count to 10.
    folder.write("A.CSV", sample_lines(4, "upper", small_pose()));
    folder.write("notes.txt", "not a sample\n");
    const PoseClassification classify = classifier({"A", "B"});
    EXPECT_EQ(diagnostics.str(),
              "Selected Pose Classes: ['A', 'B', 'A_calibrated', 'B_calibrated']\nNumber of samples: 6\n");
    EXPECT_EQ(classify.selected_pose_classes, (std::vector<std::string>{"A", "B", "A_calibrated", "B_calibrated"}));
    EXPECT_EQ(classify.selectedPoseClassesCalibrated, (std::vector<std::string>{"A_calibrated", "B_calibrated"}));
    ASSERT_EQ(classify.pose_samples.size(), 6u);
    // Index 2 comes right after the two samples of A.csv. The sample of B.csv is not there, so
    // files are not loaded in the order of the class list, where B stands before A_calibrated.
    EXPECT_EQ(classify.pose_samples[2].class_name, "A") << "calibrated samples feed their class";
    EXPECT_EQ(classify.pose_samples[2].name, "ac0");
    EXPECT_EQ((classify(small_pose())), (PoseVotes{{"A", 5}, {"B", 1}})) << "fewer than 10 samples: all count";
}

TEST_F(PoseClassificationTest, AnEmptySelectionReadsNothingAndVotesForNothing) {
    folder.write("A.csv", sample_lines(2, "a", small_pose()));
    const PoseClassification classify = classifier({});
    EXPECT_EQ(diagnostics.str(), "Selected Pose Classes: []\nNumber of samples: 0\n");
    EXPECT_TRUE(classify(small_pose()).empty());
}

TEST_F(PoseClassificationTest, TheTenNearestVoteWithZWeighedAFifth) {
    // 9 samples equal to the pose, then two competing for the tenth place: a knee 2.1 px off in x
    // (4 rows x 4.2 units: 8.4 apart) and one 10 px off in depth (4 rows x 20 units x 0.2: 8 apart).
    folder.write("exact.csv", sample_lines(9, "e", small_pose()));
    folder.write("sideways.csv", sample_lines(1, "s", knee_moved(2.1f, 0.f)));
    folder.write("deeper.csv", sample_lines(1, "d", knee_moved(0.f, 10.f)));
    folder.write("far.csv", sample_lines(5, "f", knee_moved(30.f, 0.f)));
    const PoseClassification classify = classifier({"exact", "sideways", "deeper", "far"});
    // The nine exact samples leave one place, and the depth difference wins it only because z is
    // weighed down: unweighted, 10 px would lose to 2.1 px.
    EXPECT_EQ(classify(small_pose()), (PoseVotes{{"exact", 9}, {"deeper", 1}}));
    // Seen from the far pose, its own 5 samples come first, then the sideways one, 27.9 px off,
    // then exact ones, 30 px off, for the 4 places left. The deeper sample is as far off in x and
    // also differs in depth, so it gets none.
    EXPECT_EQ(classify(knee_moved(30.f, 0.f)), (PoseVotes{{"far", 5}, {"sideways", 1}, {"exact", 4}}));
}

// a.csv fills all ten places with its 9 exact samples and its tie. The equal sample of b.csv is
// the eleventh; if ties went to the later one, the votes would be 9 for a and 1 for b.
TEST_F(PoseClassificationTest, TiesGoToTheSampleLoadedFirst) {
    folder.write("a.csv", sample_lines(9, "exact", small_pose()) + sample_line("tie", knee_moved(1.f, 0.f)));
    folder.write("b.csv", sample_line("tie", knee_moved(1.f, 0.f)));
    EXPECT_EQ(classifier({"a", "b"})(small_pose()), (PoseVotes{{"a", 10}}));
}

// The file has two lines, so a count of 1 shows that the zero pose is left out while loading goes
// on, unlike a malformed line, which ends it.
TEST_F(PoseClassificationTest, PosesOfNoSizeAreSkipped) {
    PoseArray zeros;
    zeros.fill({0.f, 0.f, 0.f});
    folder.write("a.csv", sample_line("zero", zeros) + sample_line("real", small_pose()));
    const PoseClassification classify = classifier({"a"});
    EXPECT_THAT(diagnostics.str(), HasSubstr("Number of samples: 1\n"));
    EXPECT_TRUE(classify(zeros).empty()) << "a live pose of no size gets no votes";
    EXPECT_EQ(classify(small_pose()), (PoseVotes{{"a", 1}}));
}

TEST_F(PoseClassificationTest, AMalformedLineEndsTheLoadingNamingTheFileAndLine) {
    const std::string good = sample_line("good", small_pose());
    // Keeps the leading comma and the final newline, so each case can put a name of its own in
    // front.
    const std::string numbers = good.substr(good.find(','));
    struct Case {
        const char* what;
        std::string text;
        const char* line;
    };
    // Cutting at rfind(',') drops the last number, 99 down to 98; cutting at size() - 1 drops just
    // the newline, so that more can follow. find(',', 1) skips the leading comma and gives the end
    // of the first number, which the case then replaces. The last field is the line the error must
    // name, counted from 1 and including the good lines before it.
    const Case cases[] = {
        {"98 numbers", good + "short" + numbers.substr(0, numbers.rfind(',')) + "\n", ":2:"},
        {"100 numbers", "long" + numbers.substr(0, numbers.size() - 1) + ",1\n", ":1:"},
        {"a blank line", good + "\n" + good, ":2:"},
        {"a word for a number", good + good + "bad,x" + numbers.substr(numbers.find(',', 1)), ":3:"},
        {"a trailing comma", "trailing" + numbers.substr(0, numbers.size() - 1) + ",\n", ":1:"},
        {"not a number", good + "nan,nan" + numbers.substr(numbers.find(',', 1)), ":2:"},
        {"an infinite number", "inf" + numbers.substr(0, numbers.rfind(',')) + ",-inf\n", ":1:"},
        {"two signs", "signs,+-1" + numbers.substr(numbers.find(',', 1)), ":1:"},
        {"a doubled plus", "plus,++1" + numbers.substr(numbers.find(',', 1)), ":1:"},
        {"a plus alone", "plus,+" + numbers.substr(numbers.find(',', 1)), ":1:"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, so no earlier bad line can cause the error.
        folder.write("bad.csv", c.text);
        try {
            classifier({"bad"});
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const RuntimeError& error) {
            // The message must hold the full path followed directly by the line number, as in
            // "bad.csv:2:".
            EXPECT_THAT(error.what(), HasSubstr((folder.folder() / "bad.csv").string() + c.line)) << c.what;
        }
    }
    // A folder that does not exist is an error too, not an empty set of samples.
    EXPECT_THROW(PoseClassification(folder.folder() / "absent", {"bad"}, diagnostics), RuntimeError);
}

TEST_F(PoseClassificationTest, NumbersMayCarryAPlusSign) {
    std::string line = "signed";
    const std::string good = sample_line("good", small_pose());
    // Copies the line number by number, putting a plus before those without a minus: "good,1,-2"
    // would become "signed,+1,-2". The newline after the last number ends the loop.
    for (std::size_t comma = good.find(','); comma != std::string::npos;) {
        const std::size_t next = good.find_first_of(",\n", comma + 1);
        const std::string number = good.substr(comma + 1, next - comma - 1);
        line += (number.starts_with('-') ? "," : ",+") + number;
        comma = next != std::string::npos && good[next] == ',' ? next : std::string::npos;
    }
    folder.write("a.csv", line + "\n");
    EXPECT_EQ(classifier({"a"})(small_pose()), (PoseVotes{{"a", 1}}));
}

// Inside quotes a doubled quote stands for one. An empty field is kept, so later fields do not
// shift, and a carriage return at the end is dropped, so lines with Windows endings split the
// same.
TEST(PoseSampleFile, QuotedNamesMayHoldCommasAndQuotes) {
    EXPECT_EQ(split_csv_line(R"("a, ""b""",1,2)"), (std::vector<std::string>{R"(a, "b")", "1", "2"}));
    EXPECT_EQ(split_csv_line("x,,y\r"), (std::vector<std::string>{"x", "", "y"}));
}

}  // namespace
}  // namespace corvalo
