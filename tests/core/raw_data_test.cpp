/*
 * Checks the store for the landmarks of a frame, which leads from a body part to landmark names
 * and on to coordinates. Names that are absent give a null pointer and not an error. Body parts
 * and landmarks keep the order in which they were first added, and combine takes over another
 * instance's parts without copying their maps.
 */
#include "core/raw_data.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace corvalo {
namespace {

using Names = std::vector<std::string>;

// Lists the names in the order in which the map is walked, which a lookup by name could not show.
Names landmark_order(const BodypartData& data) {
    Names names;
    for (const auto& entry : data) names.push_back(entry.first);
    return names;
}

TEST(RawData, NewInstanceFindsNothing) {
    RawData data;
    EXPECT_TRUE(data.get_bodyparts().empty());
    EXPECT_EQ(data.get_data("Left"), nullptr);
    EXPECT_EQ(data.get_landmark("Left", "wrist"), nullptr);
}

TEST(RawData, LookupsOfAbsentNamesGiveNone) {
    RawData data;
    data.add_landmark("Left", "wrist", {0.1, 0.2, 0.3});
    EXPECT_EQ(data.get_landmark("Left", "thumb_tip"), nullptr);
    EXPECT_EQ(data.get_landmark("Right", "wrist"), nullptr);
    ASSERT_NE(data.get_landmark("Left", "wrist"), nullptr);
    EXPECT_EQ(*data.get_landmark("Left", "wrist"), (Coordinates{0.1, 0.2, 0.3}));
}

TEST(RawData, ReplacingALandmarkKeepsItsPlace) {
    RawData data;
    data.add_landmark("body", "nose", {1, 2});
    data.add_landmark("body", "left_wrist", {3, 4});
    data.add_landmark("body", "nose", {5, 6});
    const auto body = data.get_data("body");
    // The second nose brings new coordinates but stays first; removing and adding it again would
    // put it last.
    EXPECT_EQ(landmark_order(*body), (Names{"nose", "left_wrist"}));
    EXPECT_EQ(*body->find("nose"), (Coordinates{5, 6}));
    EXPECT_EQ(body->size(), 2u);
}

TEST(RawData, GetDataIsTheStoredMapItself) {
    RawData data;
    data.add_landmark("Right", "wrist", {0, 0});
    const auto right = data.get_data("Right");
    const Coordinates* wrist = right->find("wrist");
    // Adds enough entries to make a store in one growing block move its contents. The pointer
    // taken before the loop must still be the address that a new lookup gives.
    for (int i = 0; i < 100; ++i) data.add_landmark("Right", "point" + std::to_string(i), {double(i), 0});
    // right was fetched before the loop and still finds the last point, so it is the stored map
    // and not a snapshot.
    EXPECT_NE(right->find("point99"), nullptr);
    EXPECT_EQ(wrist, data.get_landmark("Right", "wrist")) << "stored coordinates must not move";
}

TEST(RawData, BodypartsKeepInsertionOrder) {
    RawData data;
    data.add_landmark("Right", "a", {0, 0});
    data.add_landmark("Left", "a", {0, 0});
    data.add_landmark("Right", "b", {0, 0});
    EXPECT_EQ(data.get_bodyparts(), (Names{"Right", "Left"}));
}

TEST(RawData, CombineAppendsTheOthersPartsSharingTheirMaps) {
    RawData receiver;
    receiver.add_landmark("head", "0", {1, 1});
    RawData other;
    other.add_landmark("Right", "wrist", {0, 0});
    other.add_landmark("Left", "wrist", {0, 0});

    receiver.combine(other);
    EXPECT_EQ(receiver.get_bodyparts(), (Names{"head", "Right", "Left"}));
    // Equal pointers mean that both instances now refer to one map.
    EXPECT_EQ(receiver.get_data("Right"), other.get_data("Right"));
    EXPECT_EQ(other.get_bodyparts(), (Names{"Right", "Left"}));

    RawData empty;
    receiver.combine(empty);
    EXPECT_EQ(receiver.get_bodyparts(), (Names{"head", "Right", "Left"}));
}

TEST(RawData, CombineRefusesASharedBodypartAndChangesNothing) {
    RawData receiver;
    receiver.add_landmark("body", "nose", {1, 1});
    RawData other;
    // Left is free and comes before the shared body. If combine added parts while still checking,
    // Left would already be in the receiver when body is refused, so the check for shared parts
    // has to be finished first.
    other.add_landmark("Left", "wrist", {0, 0});
    other.add_landmark("body", "nose", {2, 2});
    try {
        receiver.combine(other);
        FAIL() << "combine accepted a shared body part";
    } catch (const RuntimeError& error) {
        // The exact text is compared, so a change of wording in combine must be made here too.
        EXPECT_STREQ(error.what(), "Attempt to combine two RawData instances that contain the same bodyparts");
    }
    EXPECT_EQ(receiver.get_bodyparts(), (Names{"body"}));
    EXPECT_EQ(*receiver.get_landmark("body", "nose"), (Coordinates{1, 1}));
}

TEST(RawData, CombineWithItself) {
    RawData empty;
    // An empty instance shares no part with itself, so this passes. The filled one below finds its
    // own head a second time and is refused like any other overlap.
    EXPECT_NO_THROW(empty.combine(empty));
    EXPECT_TRUE(empty.get_bodyparts().empty());
    RawData filled;
    filled.add_landmark("head", "0", {0, 0});
    EXPECT_THROW(filled.combine(filled), RuntimeError);
}

}  // namespace
}  // namespace corvalo
