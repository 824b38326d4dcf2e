/*
 * Drives EventMapper from JSON definitions to handler calls, with fake events and a fake module
 * around it. A switch builds the named events, binds their triggers to handler functions and loads
 * them into the model; each frame then takes its gestures from a shared fake scene. Results are
 * read from three records: the journal tells what the events did, calls which handler functions
 * ran, and mode_requests which modes were asked for. The mapper sees edits made to the fixture's
 * definitions after it was built, and the failure test relies on that.
 */
#include "event_mapper/event_mapper.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/fake_event_classes.hpp"
#include "support/fake_recognition.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using testing::EventJournal;
using testing::FakeClickEvent;
using Lines = std::vector<std::string>;

// A "Recorder" handler whose functions write "<function>" to the calls list.
HandlerTable recorder_table(std::vector<std::string>& calls) {
    // The standard handlers are kept, because the "switch" event needs ModeChange from them. The
    // added one checks the function's name when a trigger is bound, not when it fires, so a wrong
    // name fails the switch. Both lambdas hold calls by reference, so the list must outlive the
    // table and the functions made from it.
    HandlerTable table = GestureEventHandlers::standard_handlers();
    table.insert_or_assign("Recorder", [&calls](GestureEventHandlers&, const std::string& function) -> TriggerFunction {
        if (function != "left_click" && function != "left_release") throw_undefined_handler_function(function, "Recorder");
        return trigger_function<>("Recorder." + function, [&calls, function] { calls.push_back(function); });
    });
    return table;
}

class EventMapperTest : public ::testing::Test {
protected:
    testing::TemporaryDataFolder folder;
    Model model;
    std::shared_ptr<testing::FakeScene> hands = std::make_shared<testing::FakeScene>();
    std::shared_ptr<EventJournal> journal = std::make_shared<EventJournal>();
    // The two lists stand above handlers because its functions write to them. Members are
    // destroyed in reverse order, so the lists are still there when handlers goes.
    std::vector<std::string> calls;
    std::vector<std::optional<std::string>> mode_requests;
    GestureEventHandlers handlers{[this](const std::optional<std::string>& mode) { mode_requests.push_back(mode); },
                                  nullptr, recorder_table(calls)};
    // Three events on the same hand: "tap" and "switch" react to a pinch, "grab" to a fist. Only
    // "tap" has both click and release bound, and "grab" has nothing bound.
    Json definitions = Json::parse(R"({
        "tap": {"type": "ClickPressEvent", "args": {"gesture_type": "pinch", "label": "tap"},
                "bodypart_names_to_type": {"Left": "hand"},
                "triggers": {"click": ["Recorder", "left_click"], "release": ["Recorder", "left_release"]}},
        "grab": {"type": "ClickPressEvent", "args": {"gesture_type": "fist", "label": "grab"},
                 "bodypart_names_to_type": {"Left": "hand"}, "triggers": {}},
        "switch": {"type": "ClickPressEvent", "args": {"gesture_type": "pinch", "label": "switch"},
                   "bodypart_names_to_type": {"Left": "hand"}, "triggers": {"click": ["ModeChange", "keyboard"]}}
    })");
    std::unique_ptr<EventMapper> mapper;

    // A pinch is seen when "a" is true and a fist when "f" is true, which is why the tests pass
    // those letters to frame(). The module table holds a function instead of a module, so a test
    // can tell whether a switch got as far as creating one.
    void SetUp() override {
        folder.write("gestures.json", R"({"hand": {"pinch": {"a": true}, "fist": {"f": true}}})");
        EventClassTable classes = {{"ClickPressEvent", FakeClickEvent::event_class(journal)}};
        ModuleTable modules = {{"hand", [this] {
                                    testing::FakeKindOptions options;
                                    options.tracker_names = {"Left"};
                                    return std::make_shared<Module>(testing::fake_module_kind(hands, options));
                                }}};
        mapper = std::make_unique<EventMapper>(handlers, definitions, classes, modules);
    }

    // Sets what the left hand shows, then runs one frame on it. The gestures come from the scene,
    // so the picture only has to exist.
    void frame(std::map<std::string, bool> seen) {
        hands->show("Left", std::move(seen));
        model.process_frame(cv::Mat(2, 2, CV_8UC3));
    }
    bool holds_modules() const { return !model.get_module_names().empty(); }
};

TEST_F(EventMapperTest, BuildsBindsAndLoadsBeforeSwitching) {
    mapper->switch_events_in_model(model, {}, {"tap"});
    EXPECT_TRUE(holds_modules());
    frame({{"a", true}});
    frame({{"a", false}});
    EXPECT_EQ(calls, (Lines{"left_click", "left_release"}));
}

// The event itself still clicks, as the journal shows, but with no trigger bound no handler
// function runs.
TEST_F(EventMapperTest, AnEmptyTriggerMapLeavesEveryTriggerUnbound) {
    mapper->switch_events_in_model(model, {}, {"grab"});
    frame({{"f", true}});
    EXPECT_EQ(journal->matching("click"), (Lines{"grab#1 click"}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventMapperTest, ModeChangeTriggersRequestTheirMode) {
    mapper->switch_events_in_model(model, {}, {"switch"});
    frame({{"a", true}});
    EXPECT_EQ(mode_requests, (std::vector<std::optional<std::string>>{"keyboard"}));
}

// Naming an event in both lists replaces the running instance by a new one. The first tap is
// forced to end while the pinch is held, which releases its click. The second is told at once of
// the pinch still going on, yet clicks only at the next frame, so calls grows from two entries to
// three.
TEST_F(EventMapperTest, AnEventRemovedAndAddedRestarts) {
    mapper->switch_events_in_model(model, {}, {"tap"});
    frame({{"a", true}});
    mapper->switch_events_in_model(model, {"tap"}, {"tap"});
    EXPECT_EQ(journal->lines.back(), "tap#2 told pinch@Left");
    EXPECT_EQ(journal->matching("force_deactivate"), (Lines{"tap#1 force_deactivate"}));
    EXPECT_EQ(calls, (Lines{"left_click", "left_release"})) << "the held click was released";
    frame({{"a", true}});
    EXPECT_EQ(calls, (Lines{"left_click", "left_release", "left_click"}));
}

// In each case "tap" is valid and "zbad" is not, so the switch fails with one good event already
// built. Finding no module afterwards shows that the events are built and bound before the model
// is touched.
TEST_F(EventMapperTest, AFailedBuildLeavesTheEngineUnchanged) {
    struct Case {
        const char* what;
        const char* definition;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unknown type", R"({"type": "NoSuchEvent", "args": {}, "bodypart_names_to_type": {}, "triggers": {}})",
         "Attempt to get an undefined event :NoSuchEvent"},
        {"unknown handler",
         R"({"type": "ClickPressEvent", "args": {"gesture_type": "fist"}, "bodypart_names_to_type": {"Left": "hand"},
             "triggers": {"click": ["NoSuchHandler", "left_click"]}})",
         "Attempt to get an undefined event handler:NoSuchHandler"},
        {"unknown function",
         R"({"type": "ClickPressEvent", "args": {"gesture_type": "fist"}, "bodypart_names_to_type": {"Left": "hand"},
             "triggers": {"click": ["Recorder", "right_click"]}})",
         "Attempt to get an undefined event handler function:right_click from Recorder"},
        {"roles left out",
         R"({"type": "ClickPressEvent", "args": {"gesture_type": "fist"}, "bodypart_names_to_type": {"Left": "off_hand"},
             "triggers": {}})",
         "Unable to add bodypart names to event. {'hand'} expected, but {'off_hand'} given"},
        {"undeclared trigger",
         R"({"type": "ClickPressEvent", "args": {"gesture_type": "fist"}, "bodypart_names_to_type": {"Left": "hand"},
             "triggers": {"scroll": ["Recorder", "left_click"]}})",
         "Unable to add trigger to event. scroll not defined in event class."},
        {"unknown argument",
         R"({"type": "ClickPressEvent", "args": {"gesture_type": "fist", "speed": 1}, "bodypart_names_to_type": {},
             "triggers": {}})",
         "ClickPressEvent got an unexpected keyword argument 'speed'"},
        {"pair of one text",
         R"({"type": "ClickPressEvent", "args": {"gesture_type": "fist"}, "bodypart_names_to_type": {"Left": "hand"},
             "triggers": {"click": ["Recorder"]}})",
         "the handler of trigger click must be two texts, not [\"Recorder\"]"},
        {"member left out", R"({"type": "ClickPressEvent", "args": {"gesture_type": "fist"}, "triggers": {}})",
         "bodypart_names_to_type"},
    };
    for (const auto& c : cases) {
        // Assigning replaces the definition of the case before, so the cases do not add up.
        definitions["zbad"] = Json::parse(c.definition);  // built after tap
        try {
            mapper->switch_events_in_model(model, {}, {"tap", "zbad"});
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), c.message) << c.what;
        }
        EXPECT_FALSE(holds_modules()) << c.what << ": no module may be created";
    }
    // A name without a definition fails with its own error type. The last switch then adds "tap"
    // for real, after all the failed attempts that also named it.
    EXPECT_THROW(mapper->switch_events_in_model(model, {}, {"undefined"}), MissingKeyError);
    EXPECT_NO_THROW(mapper->switch_events_in_model(model, {}, {"tap"})) << "tap never reached the engine";
}

TEST_F(EventMapperTest, EditingTheDefinitions) {
    // Making the mapper builds no event; definitions become events only in a switch.
    EXPECT_EQ(journal->events_built, 0);
    try {
        mapper->change_event_triggers("nope", Json::object());
        FAIL();
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Attempt to change triggers of an undefined event nope");
    }
    EXPECT_THROW(mapper->change_event_args("nope", Json::object()), RuntimeError);

    try {
        // A new event is checked against its class when it is added: "press" is not one of the
        // class's triggers, and below "head" is not the body part it needs. Neither attempt may
        // leave "poke" in the definitions.
        mapper->add_new_event("poke", "ClickPressEvent", Json::object(), Json::parse(R"({"Left": "hand"})"),
                              Json::parse(R"({"press": ["Recorder", "left_click"]})"));
        FAIL();
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Failed to add a new event mapping. incorrect trigger types given: press");
    }
    EXPECT_THROW(mapper->add_new_event("poke", "ClickPressEvent", Json::object(), Json::parse(R"({"Left": "head"})"),
                                       Json::object()),
                 RuntimeError);
    EXPECT_FALSE(definitions.contains("poke"));

    // Adding under a name already in use replaces the definition, here turning "grab" from a fist
    // without triggers into a pinch that clicks.
    mapper->add_new_event("grab", "ClickPressEvent", Json::parse(R"({"gesture_type": "pinch", "label": "grab2"})"),
                          Json::parse(R"({"Left": "hand"})"), Json::parse(R"({"click": ["Recorder", "left_click"]})"));
    mapper->change_event_args("tap", Json::parse(R"({"gesture_type": "fist", "label": "tap2"})"));
    mapper->switch_events_in_model(model, {}, {"grab", "tap"});
    // Only the pinch is seen, so the single click proves both edits. Had "grab" stayed on the fist
    // there would be no click, and had "tap" stayed on the pinch there would be two.
    frame({{"a", true}, {"f", false}});
    EXPECT_EQ(calls, (Lines{"left_click"})) << "the replaced grab fires on pinch";

    mapper->remove_event("grab");
    try {
        mapper->remove_event("grab");
        FAIL();
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Failed to remove event, grab has not been previously added");
    }
    // "grab" is still loaded in the model, but its definition is gone, so it cannot be built again
    // and the switch throws.
    EXPECT_THROW(mapper->switch_events_in_model(model, {"grab"}, {"grab"}), MissingKeyError);
}

}  // namespace
}  // namespace corvalo
