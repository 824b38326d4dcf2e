// The shipped data folder as one deployment: every mode builds with the program's registries, every
// registered event class and handler serves a mode, a person with hands reaches every mode from the
// default mode and one without them the face modes, each able to leave every mode they reach, and
// nothing shipped is unused or contradictory.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "body_module/body_position.hpp"
#include "gesture_event_handlers/handler_fixture.hpp"
#include "gesture_events/gesture_events.hpp"
#include "gesture_events/keyboard_events.hpp"
#include "mode_controller/mode_controller.hpp"
#include "platform/scan_code_keys.hpp"
#include "platform/special_key.hpp"
#include "platform/virtual_keyboard.hpp"
#include "platform/web_browser.hpp"
#include "support/fake_recognition.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo {
namespace {

using Names = std::set<std::string>;
// The two handlers whose triggers switch the mode. The first finds its target through
// iteration_order, the second carries the target's name as the second element of the trigger.
const std::string iterative_change = "IterativeModeChange";
const std::string named_change = "ModeChange";

// Accepts anything that iterates as key and value pairs, which lets the class registries, the mode
// graph and the items() of a JSON object share it.
template <typename Table>
Names keys_of(const Table& table) {
    Names names;
    for (const auto& [name, ignored] : table) names.insert(name);
    return names;
}

// Relies on both sets being sorted. The result is one-sided: {a, b, c} against {b, d} leaves {a,
// c}, and d goes unnoticed, so equality in both directions needs a separate comparison.
Names difference(const Names& all, const Names& used) {
    Names left;
    std::ranges::set_difference(all, used, std::inserter(left, left.end()));
    return left;
}

// Puts a space before each name, the first included, so expected texts begin with a space and an
// empty set gives "". Comparing this text with "" makes a failure print the offending names.
std::string listed(const Names& names) {
    std::string text;
    for (const auto& name : names) text += " " + name;
    return text;
}

// One event of events.json as the engine sees it: the gestures it waits for and the modules that
// recognise them, and what its triggers call.
struct EventView {
    std::string class_name;
    Names gestures;
    // Every module that defines at least one of the gestures. It stays empty when gestures.json
    // defines none of them.
    Names modules;
    Names handlers;
    // The mode a trigger asks for; "" for the successor in iteration_order.
    std::optional<std::string> requested_mode;
};

// Works on the raw JSON of three shipped files, read when the fixture is constructed, and on one
// EventView for each event, built in SetUp. The tests join the two by event name: modes list
// names, and views gives what each name waits for and calls.
class ShippedDeployment : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is chosen and Config reset before the class-wide gestures and positions load,
        // and these load before view_of creates the first event.
        use_data_folder(testing::shipped_data_folder());
        Config::_reset();
        KeyboardClickEvent::initialise_class_gestures();
        BodyPosition::load_class_data(diagnostics);
        for (const auto& [name, definition] : events.items()) views[name] = view_of(definition);
    }
    void TearDown() override { Config::_reset(); }

    EventView view_of(const Json& definition) const {
        EventView view;
        view.class_name = definition.at("type").get<std::string>();
        // The gestures are asked of a real event object built from the definition's arguments, so
        // they are what the class waits for with those arguments, not a list kept in the JSON.
        view.gestures = GestureEvents()
                            .get_event(view.class_name)
                            .create(view.class_name, definition.at("args"))
                            ->get_all_used_gestures();
        // A gesture name defined under two modules adds both, and a name defined under none adds
        // nothing.
        for (const auto& gesture : view.gestures) {
            for (const auto& [module, definitions] : gestures.items()) {
                if (definitions.contains(gesture)) view.modules.insert(module);
            }
        }
        for (const auto& [trigger, call] : definition.at("triggers").items()) {
            const auto handler = call[0].get<std::string>();
            view.handlers.insert(handler);
            // The empty text differs from no value at all: "" means a switch to the successor,
            // while an unset value means that no trigger changes the mode. With several such
            // triggers, the last one visited decides.
            if (handler == iterative_change) view.requested_mode = "";
            if (handler == named_change) view.requested_mode = call[1].get<std::string>();
        }
        return view;
    }

    // Throws for a mode that is not defined, so a wrong name ends the test with an error instead
    // of looking like a mode without events.
    std::vector<std::string> events_of(const std::string& mode) const {
        return modes.at("modes").at(mode).get<std::vector<std::string>>();
    }

    // Mode -> the modes that the mode's gestures of the usable modules lead to.
    std::map<std::string, Names> switches(const Names& usable) const {
        std::map<std::string, Names> next;
        for (const auto& [mode, names] : modes.at("modes").items()) {
            // Creates the entry even if nothing is added to it. A mode with no way out then still
            // appears among the keys, and reachable_from can look it up without throwing.
            next[mode];
            for (const auto& name : events_of(mode)) {
                const EventView& view = views.at(name);
                if (!view.requested_mode) continue;
                // Every module of the event must be usable, not just one: an event with gestures
                // from hand and head does not count for a person limited to hand and body.
                if (!std::ranges::includes(usable, view.modules)) continue;
                // A mode with an iterative change must have an entry in iteration_order, since
                // at() throws otherwise.
                next[mode].insert(view.requested_mode->empty()
                                      ? modes.at("iteration_order").at(mode).get<std::string>()
                                      : *view.requested_mode);
            }
        }
        return next;
    }

    std::ostringstream diagnostics;
    const Json events = testing::read_shipped("events.json");
    const Json gestures = testing::read_shipped("gestures.json");
    const Json modes = testing::read_shipped("mode_controller.json");
    std::map<std::string, EventView> views;
};

// Searches breadth first and counts the start itself as reached. With a to b, b to a and c, and c
// to nothing, starting at a gives {a, b, c}. Each target must be a key of next, because the lookup
// throws for an unknown mode.
Names reachable_from(const std::string& start, const std::map<std::string, Names>& next) {
    Names seen = {start};
    std::deque<std::string> queue = {start};
    while (!queue.empty()) {
        const auto mode = queue.front();
        queue.pop_front();
        for (const auto& target : next.at(mode)) {
            // A mode is marked when it is queued, so it enters the queue once and cycles between
            // modes come to an end.
            if (seen.insert(target).second) queue.push_back(target);
        }
    }
    return seen;
}

// Runs the real mode controller over all shipped modes, with fake modules in place of detectors
// and a recording platform in place of the desktop.
TEST_F(ShippedDeployment, EveryModeBuildsAndRunsTheModulesOfItsGestures) {
    recording::RecordingPlatform platform;
    platform.set_work_areas({{0, 0, 1920, 1040}, {1920, 0, 3200, 1024}});
    testing::RecordingView view(480, 640);
    Model model;
    ClassTables tables;
    // Drops the standard modules so that just the fakes inserted below can be built; the other
    // tables keep their default content.
    tables.modules.clear();
    const std::map<std::string, std::set<std::string>> bodyparts = {
        {"hand", {"Left", "Right"}}, {"head", {"head"}}, {"body", {"body"}}};
    for (const auto& [module, names] : bodyparts) {
        // The body part names are captured by copy, as the factory is stored and called later,
        // when the controller builds a mode. Each module gets a scene of its own.
        tables.modules.insert_or_assign(module, [names] {
            testing::FakeKindOptions options;
            options.tracker_names = names;
            return std::make_shared<Module>(testing::fake_module_kind(std::make_shared<testing::FakeScene>(), options));
        });
    }
    // The controller works on its own copy, leaving the fixture's events as shipped for the
    // expectations below.
    Json definitions = events;
    ModeController controller(model, &view, modes, definitions, std::move(tables),
                              HandlerServices{[&]() -> Platform& { return platform; }, &diagnostics});
    for (const auto& [mode, names] : modes.at("modes").items()) {
        SCOPED_TRACE(mode);
        controller.set_next_mode(mode);
        // The call above only names the wanted mode; the switch happens here, so an event or
        // handler that cannot be built shows up at this line. A failure ends the test, as the
        // running modules would then mean nothing.
        ASSERT_NO_THROW(controller.change_mode_if_needed());
        Names running(model.get_module_names().begin(), model.get_module_names().end());
        Names expected;
        for (const auto& name : events_of(mode)) {
            const EventView& event = views.at(name);
            expected.insert(event.modules.begin(), event.modules.end());
            EXPECT_FALSE(event.modules.empty()) << name << " waits for no gesture of gestures.json";
            for (const auto& [bodypart, role] : events.at(name).at("bodypart_names_to_type").items()) {
                // At least one of the event's modules must see the body part: an event on "Left"
                // needs the hand module among those that define its gestures.
                const bool recognised = std::ranges::any_of(event.modules, [&](const std::string& module) {
                    return bodyparts.at(module).contains(bodypart);
                });
                EXPECT_TRUE(recognised) << name << ": no module of its gestures sees " << bodypart;
            }
        }
        // Equality catches both a module that is missing and one that runs although no event of
        // the mode needs it.
        EXPECT_EQ(running, expected);
    }
    // Closes the controller while the platform, view and model it was given still exist.
    controller.close();
}

// Classes and handlers are gathered through the modes, so one used only by an event that no mode
// lists still counts as unserved.
TEST_F(ShippedDeployment, EveryEventClassAndHandlerServesAMode) {
    Names classes;
    Names handlers;
    for (const auto& [mode, names] : modes.at("modes").items()) {
        for (const auto& name : events_of(mode)) {
            classes.insert(views.at(name).class_name);
            handlers.insert(views.at(name).handlers.begin(), views.at(name).handlers.end());
        }
    }
    EXPECT_EQ(listed(difference(keys_of(GestureEvents::standard_classes()), classes)), "");
    EXPECT_EQ(listed(difference(keys_of(GestureEventHandlers::standard_handlers()), handlers)), "");
}

// The face is watched only where it acts or leaves the mode: the hands alone go everywhere.
TEST_F(ShippedDeployment, APersonWithHandsReachesEveryModeFromTheDefaultModeAndComesBack) {
    const auto next = switches(Names{"hand", "body"});
    const auto start = modes.at("default").get<std::string>();
    EXPECT_EQ(listed(difference(keys_of(next), reachable_from(start, next))), "") << "not reached from " << start;
    for (const auto& [mode, targets] : next) {
        // Together with the check above this makes the graph fully connected for such a person:
        // any mode leads to the default mode, and from there to any other.
        EXPECT_TRUE(reachable_from(mode, next).contains(start)) << mode << " does not lead back to " << start;
        for (const auto& target : targets) EXPECT_TRUE(next.contains(target)) << mode << " leads to " << target;
    }
}

TEST_F(ShippedDeployment, APersonWithoutHandsReachesTheFaceModesAndComesBackToTheDefaultMode) {
    const auto next = switches(Names{"head"});
    const auto start = modes.at("default").get<std::string>();
    const Names reached = reachable_from(start, next);
    // The names come from a sorted set, so the expected text is alphabetical. A new switch by face
    // gestures out of these modes changes the list and has to be entered here.
    EXPECT_EQ(listed(reached), " area_of_interest nose_joystick nose_pointer");
    for (const auto& mode : reached) {
        EXPECT_TRUE(reachable_from(mode, next).contains(start)) << mode << " does not lead back to " << start;
    }
}

TEST_F(ShippedDeployment, EveryEventGestureAndSettingOfTheBodyIsUsed) {
    Names used_events;
    Names used_gestures;
    Names exercises;
    Names extremities;
    for (const auto& [mode, names] : modes.at("modes").items()) {
        for (const auto& name : events_of(mode)) {
            used_events.insert(name);
            used_gestures.insert(views.at(name).gestures.begin(), views.at(name).gestures.end());
            const Json& args = events.at(name).at("args");
            // Both arguments are optional, since only some events refer to an exercise or an
            // extremity.
            if (args.contains("exercise_name")) exercises.insert(args.at("exercise_name").get<std::string>());
            if (args.contains("extremity_name")) extremities.insert(args.at("extremity_name").get<std::string>());
        }
    }
    EXPECT_EQ(listed(difference(keys_of(events.items()), used_events)), "") << "events in no mode";
    Names defined_gestures;
    for (const auto& [module, definitions] : gestures.items()) {
        // Names from all modules go into one set, so a gesture defined under two modules counts as
        // used once any event waits for that name.
        for (const auto& [name, primitives] : definitions.items()) defined_gestures.insert(name);
    }
    EXPECT_EQ(listed(difference(defined_gestures, used_gestures)), "") << "gestures no event waits for";
    auto& editor = Config::getinstance().get_editor();
    const auto triggers = editor.get_activated_gesture_names("extremity_triggers");
    // Compared for equality, so this fails for a configured trigger that no event uses and equally
    // for an event naming a trigger that is not configured.
    EXPECT_EQ(extremities, Names(triggers.begin(), triggers.end()));
    const Json& exercise_groups = Config::getinstance().get_data("body_gestures/exercises");
    Names activated_exercises;
    // The exercises sit one level down, inside groups, and are merged here. Their settings are not
    // looked at: being listed is enough to require an event.
    for (const auto& [group, members] : exercise_groups.items()) {
        for (const auto& [exercise, ignored] : members.items()) activated_exercises.insert(exercise);
    }
    EXPECT_EQ(exercises, activated_exercises);
}

TEST_F(ShippedDeployment, NoModeHasTwoEventsOnTheSameGestureDoingDifferentThings) {
    for (const auto& [mode, names] : modes.at("modes").items()) {
        const auto list = events_of(mode);
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Starts after i so that each pair is compared once: three events give (0,1), (0,2)
            // and (1,2). An event listed twice in one mode is caught too, as it equals itself.
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                const Json& a = events.at(list[i]);
                const Json& b = events.at(list[j]);
                // Triggers are left out of the comparison, so two events with the same type,
                // arguments and body parts fail even if they call the same thing.
                const bool same_watch = a.at("type") == b.at("type") && a.at("args") == b.at("args") &&
                                        a.at("bodypart_names_to_type") == b.at("bodypart_names_to_type");
                EXPECT_FALSE(same_watch) << mode << ": " << list[i] << " and " << list[j];
            }
        }
    }
}

TEST_F(ShippedDeployment, NoModeMovesTheCursorFromTwoEvents) {
    const Names cursor_moves = {"move_cursor", "move_cursor_relative"};
    for (const auto& [mode, names] : modes.at("modes").items()) {
        // A set of event names, so one event that moves the cursor from several triggers counts
        // once. Absolute and relative moves count together.
        Names movers;
        for (const auto& name : events_of(mode)) {
            for (const auto& [trigger, call] : events.at(name).at("triggers").items()) {
                if (cursor_moves.contains(call[1].get<std::string>())) movers.insert(name);
            }
        }
        EXPECT_LE(movers.size(), 1u) << mode << ":" << listed(movers);
    }
}

// Covers keys named in two places: the "key" argument of events, checked against the scan code
// names, and the on-screen keyboard, checked through its layouts and each key's action.
TEST_F(ShippedDeployment, EveryKeyIsOneTheKeyboardHandlersKnow) {
    const auto scan_codes = scan_code_key_names();
    for (const auto& [name, definition] : events.items()) {
        if (!definition.at("args").contains("key")) continue;
        const auto key = definition.at("args").at("key").get<std::string>();
        EXPECT_NE(std::ranges::find(scan_codes, key), scan_codes.end()) << name << ": " << key;
    }
    const Json keyboard = testing::read_shipped("in_air_keyboard.json");
    Names on_a_layout;
    for (const auto& [layout, names] : keyboard.at("layouts").items()) {
        for (const auto& name : names) on_a_layout.insert(name.get<std::string>());
    }
    EXPECT_EQ(listed(difference(keys_of(keyboard.at("keys").items()), on_a_layout)), "") << "keys on no layout";
    for (const auto& key : keyboard.at("holdable_special_keys")) {
        EXPECT_TRUE(on_a_layout.contains(key.get<std::string>())) << key;
    }
    for (const auto& [name, details] : keyboard.at("keys").items()) {
        SCOPED_TRACE(name);
        // A key without an action has nothing but its name to go by, so that name must convert to
        // a single character.
        if (!details.contains("action")) {
            EXPECT_NO_THROW(single_character(name));
            continue;
        }
        // An action is a pair of its name and its argument list, and the name decides how the
        // first argument is checked.
        const std::string action = details.at("action")[0];
        const Json& arguments = details.at("action")[1];
        if (action == "press_special") {
            EXPECT_TRUE(special_key_from_name(arguments[0].get<std::string>()));
        } else if (action == "switch_layout") {
            EXPECT_TRUE(keyboard.at("layouts").contains(arguments[0]));
        } else if (action == "link") {
            EXPECT_TRUE(is_openable_web_address(arguments[0].get<std::string>()));
        } else if (action == "press_special_combination") {
            for (const auto& part : arguments[0]) {
                const auto text = part.get<std::string>();
                // The special names are tried first; a part that is none of them, such as "c",
                // must be a single character.
                if (!special_key_from_name(text)) {
                    EXPECT_NO_THROW(single_character(text)) << text;
                }
            }
        }
    }
}

}  // namespace
}  // namespace corvalo
