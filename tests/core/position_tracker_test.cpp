/*
 * Checks how a tracker turns the raw data of a frame into a position and reports which used
 * primitives differ from the frame before. A primitive is true, false or none, and a step between
 * any two of these is a change. update builds the new position, compares it with the current one
 * and then replaces it; reset drops it, so that the next update counts as the first.
 */
#include "core/position_tracker.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/fake_recognition.hpp"

namespace corvalo {
namespace {

using testing::FakePosition;

// Writes each primitive as a landmark with one coordinate, 1.0 for true and 0.0 for false, from
// which FakePosition reads it back. An empty map adds nothing, not even the body part.
RawData seen(const std::map<std::string, bool>& primitives, const std::string& bodypart = "Left") {
    RawData data;
    for (const auto& [name, state] : primitives) data.add_landmark(bodypart, name, {state ? 1.0 : 0.0});
    return data;
}

const RawData nothing_seen;

class PositionTrackerTest : public ::testing::Test {
protected:
    PositionTracker tracker{"Left", position_class<FakePosition>()};
};

TEST_F(PositionTrackerTest, FirstUpdateReportsEveryUsedNameAlsoWhenThePartIsMissing) {
    EXPECT_EQ(tracker.get_current_position(), nullptr);
    // There is no earlier position to compare with, so both names are reported although their
    // values are none.
    EXPECT_EQ(tracker.update(nothing_seen, PrimitiveNames{"a", "b"}), (PrimitiveNames{"a", "b"}));
    ASSERT_NE(tracker.get_current_position(), nullptr);
    EXPECT_EQ(tracker.get_current_position()->get_primitive("a"), std::nullopt);
}

TEST_F(PositionTrackerTest, ChangeSetsOverASequenceOfFrames) {
    struct Frame {
        const char* what;
        std::optional<std::map<std::string, bool>> seen;  // none: the part is not found
        PrimitiveNames used;
        PrimitiveNames changed;
    };
    // The frames go through one tracker, so each expected set depends on the row above. When only
    // a is computed, b goes from false to none and is reported; when the part is then lost, a goes
    // to none but b already was none, so the set is just a. A name that enters or leaves the used
    // set is reported too, whatever its value: d arrives as false and still counts.
    const std::vector<Frame> frames = {
        {"first update", std::map<std::string, bool>{{"a", true}, {"b", false}}, {"a", "b"}, {"a", "b"}},
        {"steady", std::map<std::string, bool>{{"a", true}, {"b", false}}, {"a", "b"}, {}},
        {"one flips", std::map<std::string, bool>{{"a", false}, {"b", false}}, {"a", "b"}, {"a"}},
        {"only a computed", std::map<std::string, bool>{{"a", false}}, {"a", "b"}, {"b"}},
        {"part lost", std::nullopt, {"a", "b"}, {"a"}},
        {"still lost", std::nullopt, {"a", "b"}, {}},
        {"part found", std::map<std::string, bool>{{"a", true}, {"b", true}}, {"a", "b"}, {"a", "b"}},
        {"gains a name", std::map<std::string, bool>{{"a", true}, {"b", true}, {"c", true}}, {"a", "b", "c"}, {"c"}},
        {"loses a name", std::map<std::string, bool>{{"a", true}, {"b", true}, {"c", true}}, {"a", "c"}, {"b"}},
        {"gains and flips", std::map<std::string, bool>{{"a", false}, {"c", true}, {"d", false}}, {"a", "c", "d"},
         {"a", "d"}},
    };
    for (const auto& frame : frames) {
        const RawData data = frame.seen ? seen(*frame.seen) : RawData{};
        EXPECT_EQ(tracker.update(data, frame.used), frame.changed) << frame.what;
    }
}

TEST_F(PositionTrackerTest, ReadsOnlyItsOwnBodypart) {
    tracker.update(seen({{"a", true}}), PrimitiveNames{"a"});
    // The data holds a as true, but for the right hand. For this tracker the left hand is gone, so
    // a changes from true to none.
    EXPECT_EQ(tracker.update(seen({{"a", true}}, "Right"), PrimitiveNames{"a"}), (PrimitiveNames{"a"}));
    EXPECT_EQ(tracker.get_current_position()->get_primitive("a"), std::nullopt);
}

TEST_F(PositionTrackerTest, Reset) {
    EXPECT_TRUE(tracker.reset().empty());
    tracker.update(seen({{"a", true}}), PrimitiveNames{"a", "b"});
    // Reset returns the used names of the dropped position, b included, although b had no landmark
    // and its value was none.
    EXPECT_EQ(tracker.reset(), (PrimitiveNames{"a", "b"}));
    EXPECT_EQ(tracker.get_current_position(), nullptr);
    EXPECT_TRUE(tracker.reset().empty());
    // a is true as before the reset, yet it is reported, because nothing of the old position is
    // kept for comparison.
    EXPECT_EQ(tracker.update(seen({{"a", true}}), PrimitiveNames{"a"}), (PrimitiveNames{"a"}));
}

TEST_F(PositionTrackerTest, NoUsedSetLetsThePositionChooseItsNames) {
    // Without a used set the fake takes the names of the landmarks it finds.
    EXPECT_EQ(tracker.update(seen({{"x", true}, {"y", false}})), (PrimitiveNames{"x", "y"}));
}

TEST(PositionTracker, PositionErrorsPassThroughAndKeepTheCurrentPosition) {
    int built = 0;
    PositionTracker tracker("head", [&](std::shared_ptr<const BodypartData> landmarks,
                                        const UsedPrimitives& used) -> std::shared_ptr<const Position> {
        // The first position is built normally and the second one throws, in the middle of the
        // tracker's update.
        if (++built == 2) throw RuntimeError("cannot compute");
        return std::make_shared<FakePosition>(std::move(landmarks), used);
    });
    tracker.update(nothing_seen, PrimitiveNames{"a"});
    const auto first = tracker.get_current_position();
    EXPECT_THROW(tracker.update(nothing_seen, PrimitiveNames{"a"}), RuntimeError);
    // Compares pointers: the tracker must still hold the same object, so the new position has to
    // be complete before the old one is replaced.
    EXPECT_EQ(tracker.get_current_position(), first);
}

TEST(Position, BaseOperationsAreNotImplemented) {
    // Overrides nothing, so the calls below reach the base class itself.
    struct Bare : Position {};
    const Bare bare;
    EXPECT_THROW(bare.get_primitive("a"), NotImplementedError);
    EXPECT_THROW(bare.get_landmark("a"), NotImplementedError);
    EXPECT_THROW(bare.get_primitives_names(), NotImplementedError);
}

}  // namespace
}  // namespace corvalo
