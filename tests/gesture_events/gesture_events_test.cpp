#include "gesture_events/gesture_events.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/fake_event_classes.hpp"

namespace corvalo {
namespace {

using testing::EventJournal;
using testing::FakeClickEvent;

TEST(GestureEvents, UnknownNamesAreRefusedWithTheName) {
    auto journal = std::make_shared<EventJournal>();
    const GestureEvents registry(EventClassTable{{"ClickPressEvent", FakeClickEvent::event_class(journal)}});
    EXPECT_NO_THROW(registry.get_event("ClickPressEvent"));
    for (const std::string name : {"clickpressevent", "SimpleGestureEvent", "MouthTriggerEvent", ""}) {
        try {
            registry.get_event(name);
            ADD_FAILURE() << name << " was found";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.what(), "Attempt to get an undefined event :" + name);
        }
    }
}

TEST(GestureEvents, TheStandardTableHoldsTheConcreteClassesOnly) {
    const GestureEvents registry;
    for (const std::string name : {"ClickPressEvent", "SingleHandExclusiveClickPressEvent", "IdleStateChangeEvent",
                                   "HandActiveEvent"}) {
        EXPECT_NO_THROW(registry.get_event(name)) << name;
    }
    for (const std::string name : {"clickpressevent", "SimpleGestureEvent", "MouthTriggerEvent"}) {
        EXPECT_THROW(registry.get_event(name), RuntimeError) << name;
    }
}

TEST(GestureEvents, EachCreationIsANewEventFromItsArguments) {
    auto journal = std::make_shared<EventJournal>();
    const EventClass click = FakeClickEvent::event_class(journal);
    const auto first = click.create("ClickPressEvent", Json::parse(R"({"gesture_type": "pinch"})"));
    const auto second = click.create("ClickPressEvent", Json::parse(R"({"gesture_type": "fist", "label": "grab"})"));
    EXPECT_NE(first, second);
    EXPECT_EQ(first->get_all_used_gestures(), (NameSet{"pinch"}));
    EXPECT_EQ(second->get_all_used_gestures(), (NameSet{"fist"}));
    EXPECT_EQ(journal->lines, (std::vector<std::string>{"click#1 built", "grab#2 built"}));
    EXPECT_THROW(click.create("ClickPressEvent", Json::object()), TypeError);
}

}  // namespace
}  // namespace corvalo
