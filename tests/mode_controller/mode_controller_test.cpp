/*
 * Drives the mode controller on a real model, with faked hand gestures and an event class that
 * writes what happens to it into a journal. A test asks for a mode with set_next_mode, carries the
 * switch out with change_mode_if_needed, and compares the journal lines that are new since its
 * last look. Events are numbered in the order they are built, so "tap#2" tells a kept event from a
 * rebuilt one. Triggers can ask for a mode too, during a frame or during a switch, and such a
 * request waits for the next pass.
 */
#include "mode_controller/mode_controller.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/errors.hpp"
#include "platform/recording/recording_platform.hpp"
#include "support/fake_event_classes.hpp"
#include "support/fake_recognition.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using testing::EventJournal;
using testing::FakeClickEvent;
using Lines = std::vector<std::string>;

class ModeControllerTest : public ::testing::Test {
protected:
    testing::TemporaryDataFolder folder;
    // Tests hold their controller in a local variable, so it is destroyed before this model.
    Model model;
    std::shared_ptr<testing::FakeScene> hands = std::make_shared<testing::FakeScene>();
    std::shared_ptr<EventJournal> journal = std::make_shared<EventJournal>();
    // Counts runs of the module factory, which shows whether a module was shared, kept or built
    // anew.
    int modules_created = 0;
    // Two events ask for modes themselves: "grab" for C on release, "point" for the current mode's
    // successor on click. "broken" names a type missing from the class table, so a mode that holds
    // it cannot be built.
    Json definitions = Json::parse(R"({
        "tap": {"type": "ClickPressEvent", "args": {"gesture_type": "pinch", "label": "tap"},
                "bodypart_names_to_type": {"Left": "hand"}, "triggers": {}},
        "grab": {"type": "ClickPressEvent", "args": {"gesture_type": "fist", "label": "grab"},
                 "bodypart_names_to_type": {"Left": "hand"}, "triggers": {"release": ["ModeChange", "C"]}},
        "point": {"type": "ClickPressEvent", "args": {"gesture_type": "point", "label": "point"},
                  "bodypart_names_to_type": {"Left": "hand"}, "triggers": {"click": ["IterativeModeChange", ""]}},
        "broken": {"type": "NoSuchEvent", "args": {}, "bodypart_names_to_type": {}, "triggers": {}}
    })");
    // A and G hold the same events in a different order, E holds none and F cannot be built. The
    // order runs A, B, C and back to A, G follows itself, and E and F have no successor.
    Json modes = Json::parse(R"({
        "modes": {"A": ["tap", "grab"], "B": ["tap", "point"], "C": ["point"], "E": [], "F": ["tap", "broken"],
                  "G": ["grab", "tap"]},
        "iteration_order": {"A": "B", "B": "C", "C": "A", "G": "G"},
        "default": "A"
    })");

    void SetUp() override {
        // Each gesture hangs on one flag, so a frame with "a" true is a pinch, "f" a fist and "p"
        // a point.
        folder.write("gestures.json", R"({"hand": {"pinch": {"a": true}, "fist": {"f": true}, "point": {"p": true}}})");
    }

    // Modules built at any time share `hands`, so a frame also reaches those made during a later
    // switch. The factory captures the fixture and must not outlive it.
    ClassTables tables() {
        ClassTables tables;
        tables.event_classes = {{"ClickPressEvent", FakeClickEvent::event_class(journal)}};
        tables.modules = {{"hand", [this] {
                               ++modules_created;
                               testing::FakeKindOptions options;
                               options.tracker_names = {"Left"};
                               return std::make_shared<Module>(testing::fake_module_kind(hands, options));
                           }}};
        return tables;
    }

    std::unique_ptr<ModeController> start() {
        // The tables are read here, so a test that changes `modes` or `definitions` must do so
        // before this call.
        return std::make_unique<ModeController>(model, nullptr, modes, definitions, tables());
    }

    void frame(std::map<std::string, bool> seen) {
        // The scene has to be set before the frame is processed. What is seen comes from it, and
        // the image's pixels are left unset.
        hands->show("Left", std::move(seen));
        model.process_frame(cv::Mat(2, 2, CV_8UC3));
    }

    // The journal lines written since the last call.
    Lines news() {
        // `seen_` marks how far the journal has been read: with 2 lines read and 3 written, only
        // the third is returned. A call whose result is dropped just skips past the setup's lines.
        Lines lines(journal->lines.begin() + static_cast<std::ptrdiff_t>(seen_), journal->lines.end());
        seen_ = journal->lines.size();
        return lines;
    }

private:
    std::size_t seen_ = 0;
};

TEST_F(ModeControllerTest, TheHandlersActOnTheGivenPlatform) {
    definitions["watch"] = Json::parse(R"({"type": "ClickPressEvent", "args": {"gesture_type": "point", "label": "watch"},
        "bodypart_names_to_type": {"Left": "hand"}, "triggers": {"click": ["MonitorTracker", "change_monitor"]}})");
    const Json watching = Json::parse(R"({"modes": {"W": ["watch"]}, "iteration_order": {}, "default": "W"})");
    // Declared before the controller, so the reference handed out by the lambda stays valid as
    // long as the controller lives.
    recording::RecordingPlatform platform;
    ModeController controller(model, nullptr, watching, definitions, tables(),
                              HandlerServices{[&]() -> Platform& { return platform; }});
    // No frame has been processed, so the one read comes from building the default mode.
    EXPECT_EQ(platform.calls_of<recording::WorkAreasRead>().size(), 1u) << "the monitor tracker read the monitors";
}

TEST_F(ModeControllerTest, StartsWithTheDefaultModesEvents) {
    auto controller = start();
    // Mode A lists "tap" first, yet "grab" gets number 1: events are built in name order.
    EXPECT_EQ(news(), (Lines{"grab#1 built", "tap#2 built"}));
    // Both events use the "hand" module, which is created once for the two.
    EXPECT_EQ(modules_created, 1);
}

TEST_F(ModeControllerTest, ASwitchTouchesOnlyTheDifference) {
    auto controller = start();
    // The pinch is live before the switch, so "tap" has already reacted when the mode changes. The
    // lines this causes are dropped by the next call.
    frame({{"a", true}, {"f", false}, {"p", false}});
    news();
    controller->set_next_mode("B");
    controller->change_mode_if_needed();
    auto lines = news();
    // The first line stays where it is, because building must come before anything is removed. The
    // order of the rest is left open.
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(lines, (Lines{"point#3 built", "grab#1 force_deactivate", "point#3 told pinch@Left"}))
        << "grab leaves once, tap stays, point is new and told of the live pinch";
    // The same pinch again: a "tap" that had been rebuilt would take it for a new one.
    frame({{"a", true}, {"f", false}, {"p", false}});
    EXPECT_EQ(news(), (Lines{})) << "tap kept its state: it does not click again";
}

TEST_F(ModeControllerTest, TwoRequestsWithoutANameMoveOneStep) {
    auto controller = start();
    controller->set_next_mode();
    // Both requests count from the current mode A, so both mean B. If they added up, the first
    // pass would already reach C.
    controller->set_next_mode();
    controller->change_mode_if_needed();
    news();
    controller->set_next_mode();
    controller->change_mode_if_needed();
    EXPECT_EQ(news(), (Lines{"tap#2 force_deactivate"})) << "B to C: only tap leaves";
}

TEST_F(ModeControllerTest, ARequestMadeDuringASwitchIsCarriedOutAtTheNextPass) {
    auto controller = start();
    // The fist makes "grab" active, so removing it in the switch below fires its release trigger.
    frame({{"a", false}, {"f", true}, {"p", false}});
    news();
    controller->set_next_mode("B");
    controller->change_mode_if_needed();
    EXPECT_EQ(news(), (Lines{"point#3 built", "grab#1 force_deactivate", "point#3 told fist@Left"}))
        << "grab's release asks for C";
    // The request for C came up in the middle of the switch to B and stayed pending. This pass
    // carries it out, and the one after finds nothing to do.
    controller->change_mode_if_needed();
    EXPECT_EQ(news(), (Lines{"tap#2 force_deactivate"})) << "then B to C";
    controller->change_mode_if_needed();
    EXPECT_EQ(news(), (Lines{}));
}

TEST_F(ModeControllerTest, ATriggerFiredInAFrameChangesTheModeAtTheNextPass) {
    auto controller = start();
    // In C only "point" is left, so the click in the next frame can come from no other event.
    controller->set_next_mode("C");
    controller->change_mode_if_needed();
    news();
    frame({{"a", false}, {"f", false}, {"p", true}});
    EXPECT_EQ(news(), (Lines{"point#3 told point@Left", "point#3 click"})) << "the click asks for C's successor";
    controller->change_mode_if_needed();
    auto lines = news();
    // Everything is sorted here, since this test is about which events come and go, not in what
    // order. The numbers 4 and 5 show that "grab" and "tap" were built anew.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"grab#4 built", "grab#4 told point@Left", "point#3 force_deactivate", "tap#5 built",
                            "tap#5 told point@Left"}))
        << "C to A; the new events hear of the live point gesture too";
}

TEST_F(ModeControllerTest, RequestsThatChangeNothing) {
    auto controller = start();
    news();
    controller->set_next_mode("A");
    controller->change_mode_if_needed();
    controller->set_next_mode("B");
    // The later request replaces the earlier one. It names the current mode, so nothing is left to
    // do.
    controller->set_next_mode("A");
    controller->change_mode_if_needed();
    EXPECT_EQ(news(), (Lines{}));
    controller->set_next_mode("G");
    controller->change_mode_if_needed();
    EXPECT_EQ(news(), (Lines{})) << "a mode with the same events switches nothing";
    controller->set_next_mode();
    controller->change_mode_if_needed();
    EXPECT_EQ(news(), (Lines{})) << "G follows itself";
}

TEST_F(ModeControllerTest, AnUnknownModeFailsAtTheNextPassAndChangesNothing) {
    auto controller = start();
    news();
    // An unknown name is accepted here and fails only when the switch is tried.
    controller->set_next_mode("Z");
    try {
        controller->change_mode_if_needed();
        FAIL() << "switched to an unknown mode";
    } catch (const MissingKeyError& error) {
        EXPECT_EQ(error.key(), "Z");
    }
    EXPECT_EQ(news(), (Lines{}));
    // The failed request is gone, and the successor is looked up from A, which gives B. Had Z
    // become current, there would be no successor to find.
    controller->set_next_mode();
    controller->change_mode_if_needed();
    EXPECT_EQ(news(), (Lines{"point#3 built", "grab#1 force_deactivate"})) << "A is still current";
}

TEST_F(ModeControllerTest, AFailedBuildKeepsTheCurrentModeAndItsEvents) {
    auto controller = start();
    news();
    controller->set_next_mode("F");
    EXPECT_THROW(controller->change_mode_if_needed(), RuntimeError);
    // "grab" is not in F, yet it was not deactivated: a failed build stops the switch before any
    // event is removed.
    EXPECT_EQ(news(), (Lines{}));
    controller->set_next_mode();
    controller->change_mode_if_needed();
    // The failed attempt used up no number, so the next event built is still the third.
    EXPECT_EQ(news(), (Lines{"point#3 built", "grab#1 force_deactivate"}));
}

TEST_F(ModeControllerTest, AnEmptyModeDropsEverythingAndComingBackRebuilds) {
    auto controller = start();
    controller->set_next_mode("E");
    controller->change_mode_if_needed();
    // With its last event gone the model drops the module as well, which is why coming back to A
    // creates a second one.
    EXPECT_TRUE(model.get_module_names().empty());
    controller->set_next_mode("A");
    controller->change_mode_if_needed();
    EXPECT_EQ(modules_created, 2);
    // Two events from the start and two from coming back to A.
    EXPECT_EQ(journal->events_built, 4);
}

TEST_F(ModeControllerTest, CloseRemovesTheCurrentEventsAndForgetsAPendingRequest) {
    auto controller = start();
    news();
    // Were this request carried out on closing, the journal would also show "point#3 built".
    controller->set_next_mode("B");
    controller->close();
    auto lines = news();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"grab#1 force_deactivate", "tap#2 force_deactivate"}));
    EXPECT_TRUE(model.get_module_names().empty());
}

// A switch that fails part-way, then the release of everything the engine still holds, as the run
// does after an error: the held button goes up once, whichever events the failed switch left.
TEST_F(ModeControllerTest, AfterAHalfFailedSwitchEveryHeldButtonIsReleasedOnce) {
    struct Case {
        const char* mode;
        const char* why;
    };
    // In K, "drop" leaves and its release asks for a successor, which the empty iteration order
    // cannot give. In L, "broken" has an unknown type.
    for (const auto& [mode, why] : {Case{"K", "the leaving event's release fails"},
                                    Case{"L", "an entering event cannot be built"}}) {
        SCOPED_TRACE(why);
        // Each case gets its own engine, so nothing left from the first case can hide a fault in
        // the second.
        Model engine;
        std::ifstream shipped_config(testing::shipped_data_folder() / "config.json");
        folder.write("config.json", std::string(std::istreambuf_iterator<char>(shipped_config), {}));
        definitions["hold"] = Json::parse(R"({"type": "ClickPressEvent", "args": {"gesture_type": "pinch", "label": "hold"},
            "bodypart_names_to_type": {"Left": "hand"},
            "triggers": {"click": ["DesktopMouse", "left_press"], "release": ["DesktopMouse", "left_release"]}})");
        // "drop" comes first in name order, so a removal that stops at the first name no longer held
        // never reaches "hold".
        definitions["drop"] = Json::parse(R"({"type": "ClickPressEvent", "args": {"gesture_type": "fist", "label": "drop"},
            "bodypart_names_to_type": {"Left": "hand"}, "triggers": {"release": ["IterativeModeChange", ""]}})");
        const Json table = Json::parse(R"({"modes": {"H": ["drop", "hold"], "K": ["hold"], "L": ["hold", "broken"]},
            "iteration_order": {}, "default": "H"})");
        recording::RecordingPlatform platform;
        ModeController controller(engine, nullptr, table, definitions, tables(),
                                  HandlerServices{[&]() -> Platform& { return platform; }});
        // Pinch and fist are both live: "hold" presses the button, and "drop" becomes active so
        // that its removal fires the release trigger.
        hands->show("Left", {{"a", true}, {"f", true}, {"p", false}});
        engine.process_frame(cv::Mat(2, 2, CV_8UC3));
        ASSERT_EQ(platform.calls_of<recording::ButtonSent>().size(), 1u) << "the pinch pressed the button";

        controller.set_next_mode(mode);
        // The two cases fail with different errors, so the type is left open.
        EXPECT_ANY_THROW(controller.change_mode_if_needed());
        std::ostringstream errors;
        engine.remove_all_events(errors);

        // Exactly one down and one up: a missing up would leave the button held, and a second
        // would mean that "hold" was released twice.
        EXPECT_EQ(platform.calls_of<recording::ButtonSent>(),
                  (std::vector<recording::ButtonSent>{{MouseButton::left, KeyDirection::down},
                                                      {MouseButton::left, KeyDirection::up}}));
        std::ostringstream again;
        engine.remove_all_events(again);
        EXPECT_EQ(again.str(), "") << "nothing is left to remove";
        EXPECT_EQ(platform.calls_of<recording::ButtonSent>().size(), 2u);
    }
}

TEST_F(ModeControllerTest, BadModeTables) {
    // Each table is paired with the key the error must name. Three lack a top-level entry, and the
    // last has a default that is not among its modes.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {R"({"iteration_order": {}, "default": "A"})", "modes"},
        {R"({"modes": {"A": []}, "default": "A"})", "iteration_order"},
        {R"({"modes": {"A": []}, "iteration_order": {}})", "default"},
        {R"({"modes": {"A": []}, "iteration_order": {}, "default": "B"})", "B"},
    };
    for (const auto& [table, key] : cases) {
        modes = Json::parse(table);
        try {
            // The controller is not kept, as construction alone has to throw.
            start();
            ADD_FAILURE() << table << " was accepted";
        } catch (const MissingKeyError& error) {
            EXPECT_EQ(error.key(), key);
        }
    }
    // A mode without a successor is fine in the table. Only a request without a name needs one,
    // and it fails at once, not at the next pass as an unknown name does.
    modes = Json::parse(R"({"modes": {"A": []}, "iteration_order": {}, "default": "A"})");
    auto controller = start();
    try {
        controller->set_next_mode();
        FAIL() << "a mode without successor was accepted";
    } catch (const MissingKeyError& error) {
        EXPECT_EQ(error.key(), "A");
    }
}

}  // namespace
}  // namespace corvalo
