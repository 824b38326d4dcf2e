/*
 * Checks that the registry finds event classes by exact name, that creating from a class yields
 * separate events, and that the shipped definitions build. A fake class with a journal is used
 * where only lookup or creation matters; the last test uses the real table, configuration and
 * event data. It takes each definition from its type to a class and an event, then tries its
 * triggers and roles.
 */
#include "gesture_events/gesture_events.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "gesture_events/keyboard_events.hpp"
#include "support/fake_event_classes.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/json_editors/event_editor.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using testing::EventJournal;
using testing::FakeClickEvent;

TEST(GestureEvents, UnknownNamesAreRefusedWithTheName) {
    auto journal = std::make_shared<EventJournal>();
    const GestureEvents registry(EventClassTable{{"ClickPressEvent", FakeClickEvent::event_class(journal)}});
    EXPECT_NO_THROW(registry.get_event("ClickPressEvent"));
    // The table here holds one entry, so a change of case is enough to miss it, and the empty name
    // gets the same message with nothing after the colon.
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
                                   "HandActiveEvent", "PalmHeightChangeEvent", "ScrollEvent", "ZoomEvent",
                                   "GesturesActiveEvent"}) {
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
    // The shared journal numbers the events in the order they are built; the second takes its
    // label from the arguments, the first falls back to "click".
    EXPECT_EQ(journal->lines, (std::vector<std::string>{"click#1 built", "grab#2 built"}));
    EXPECT_THROW(click.create("ClickPressEvent", Json::object()), TypeError);
}

// Every shipped definition of a registered class builds on the shipped configuration and accepts its
// triggers and roles.
TEST(GestureEvents, ShippedDefinitionsOfRegisteredClassesBuild) {
    use_data_folder(testing::shipped_data_folder());
    Config::_reset();
    // KeyboardClickEvent gets its gestures from this class-wide call and not from its constructor,
    // so the call must follow the switch to the shipped folder and the reset.
    KeyboardClickEvent::initialise_class_gestures();
    const GestureEvents registry;
    EventEditor events;
    int built = 0;
    for (const auto& [name, definition] : events.get_all_data().items()) {
        const std::string type = definition.at("type").get<std::string>();
        const EventClass* event_class = nullptr;
        try {
            event_class = &registry.get_event(type);
        } catch (const RuntimeError&) {
            continue;  // a class still to come
        }
        SCOPED_TRACE(name);
        const auto event = event_class->create(type, definition.at("args"));
        for (const auto& [trigger, pair] : definition.at("triggers").items()) {
            // A definition may bind fewer triggers than the class offers, but none that it lacks.
            EXPECT_TRUE(event->get_event_trigger_types().contains(trigger)) << trigger;
        }
        BodypartNames bodyparts;
        for (const auto& [bodypart, role] : definition.at("bodypart_names_to_type").items()) {
            bodyparts[bodypart] = role.get<std::string>();
        }
        EXPECT_NO_THROW(event->set_bodypart_names(bodyparts));
        ++built;
    }
    // Unregistered types are skipped above, so without this check a run that skipped every
    // definition would pass.
    EXPECT_GT(built, 0);
    Config::_reset();
}

}  // namespace
}  // namespace corvalo
