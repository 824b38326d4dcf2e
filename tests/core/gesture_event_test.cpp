/*
 * Checks what the GestureEvent base class does by itself: it returns the name sets given to its
 * constructor, and its operations throw NotImplementedError when a subclass does not override
 * them. Only force_deactivate may be left out, as it does nothing.
 */
#include "core/gesture_event.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// Overrides nothing, so each call reaches the base class. The three sets differ, so an accessor
// returning the wrong one is noticed.
struct ConstructorOnly : GestureEvent {
    ConstructorOnly() : GestureEvent({"pinch", "fist"}, {"click"}, {"hand", "off_hand"}) {}
};

TEST(GestureEvent, AccessorsReturnTheConstructorSets) {
    const ConstructorOnly event;
    EXPECT_EQ(event.get_all_used_gestures(), (NameSet{"pinch", "fist"}));
    EXPECT_EQ(event.get_event_trigger_types(), (NameSet{"click"}));
    EXPECT_EQ(event.get_bodypart_types(), (NameSet{"hand", "off_hand"}));
}

TEST(GestureEvent, AbstractOperationsAreNotImplementedAndForceDeactivateIsEmpty) {
    ConstructorOnly event;
    EXPECT_THROW(event.set_trigger_functions({}), NotImplementedError);
    EXPECT_THROW(event.set_bodypart_names({}), NotImplementedError);
    EXPECT_THROW(event.update(), NotImplementedError);
    EXPECT_THROW(event.get_state(), NotImplementedError);
    EXPECT_THROW(event.notify_gesture_activated(nullptr), NotImplementedError);
    EXPECT_THROW(event.notify_gesture_deactivated(nullptr), NotImplementedError);
    EXPECT_NO_THROW(event.force_deactivate());
}

}  // namespace
}  // namespace corvalo
