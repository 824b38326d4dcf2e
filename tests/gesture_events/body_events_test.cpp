/*
 * Plays scripted frames of a fake body through exercise and extremity events and checks the exact
 * trigger calls that each frame gives. One manual clock is shared by the fake module, the events
 * and the test, and it is moved forward before each frame, so the script alone decides when held
 * is due. Small helpers build the expected calls with their arguments in the order and type the
 * events use. A test adds an event, runs its frames and in some cases removes the event to see the
 * calls made on the way out. The last test runs no frames and checks which definitions the event
 * classes accept.
 */
#include "gesture_events/body_events.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "event_frames.hpp"
#include "support/manual_clock.hpp"

namespace corvalo {
namespace {

using testing::Frame;
using testing::Frames;
using testing::TriggerCall;
using testing::TriggerCalls;

const std::set<std::string> all_triggers = {"triggered", "held", "released", "clear"};
// One step is too short for another held and two steps (0.25 s) are enough, so a gesture that
// stays live gives held in every second frame.
constexpr double frame_seconds = 0.125;  // exact in binary, so interval edges are exact too

// Frames of the fake body module: which body gestures the body shows.
Frame showing(std::set<std::string> gestures, TriggerCalls calls = {}) {
    // The body is entered even when the gesture set is empty, so it counts as found with every
    // gesture false. Leaving it out of the map would mean that no body was found.
    return {{{"body", std::move(gestures)}}, std::move(calls)};
}
Frame still(TriggerCalls calls = {}) { return showing({}, std::move(calls)); }

// Trigger arguments are variants, which are equal only when they hold the same alternative. The
// expected text is therefore made a std::string first.
TriggerValue text(const char* value) { return std::string(value); }
// The 64-bit parameter gives each expected count one fixed integer type, whatever literal the test
// passes.
TriggerValue whole(std::int64_t value) { return value; }
// The default value of the variant, expected in the key's place when an event is built with
// std::nullopt as its key.
const TriggerValue none{};

// ExerciseEvent's calls with the action "key_press" and the key "space".
TriggerCall triggered(const char* exercise, bool matching, std::int64_t repeats) {
    // The exercise name comes from the gesture, not from the event's own name: the event "squat"
    // reports "squating" for "squating_down".
    return {"triggered", {text(exercise), matching, text("key_press"), whole(repeats), text("space")}};
}
// Held carries neither the exercise name nor the repetition count, so with two live gestures only
// its place among the calls tells whose it is.
TriggerCall held(bool matching) { return {"held", {matching, text("key_press"), text("space")}}; }
TriggerCall released(bool matching, std::int64_t repeats) {
    return {"released", {matching, text("key_press"), whole(repeats), text("space")}};
}
// Expected at removal only, after any released call.
const TriggerCall clear{"clear", {}};

// The events on a fake body module, frames frame_seconds apart on a manual clock from 0.
class BodyEventFrames : public testing::EventFrames {
protected:
    // The module is created later, by the first add_gestures, so its name, tracker and clock have
    // to be set here. The clock member already exists, because member initializers run before the
    // constructor body.
    BodyEventFrames() {
        module_name = "body";
        module_options.tracker_names = {"body"};
        module_options.clock = clock;
    }

    // The gestures go onto the model before the event that uses them is switched in. Leaving a
    // trigger type out of bound tests the event without a function for it.
    void add_body_event(const std::shared_ptr<SimpleGestureEvent>& event, const std::set<std::string>& gestures,
                        const std::set<std::string>& bound = all_triggers) {
        add_gestures(gestures);
        add_event(event, bound, {{"body", "body"}});
    }

    void expect_timed_frames(const Frames& frames, double seconds = frame_seconds) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Time moves before the frame runs, so the first frame comes a full step after the
            // event was built, not at the same instant.
            clock->advance(seconds);
            EXPECT_EQ(run_frame(frames[i].shows), frames[i].calls) << "frame " << i + 1;
        }
    }

    // The event takes its start time from the shared clock, so the wait for the first held counts
    // from this call. Events built later in a test start at whatever time the clock has reached by
    // then.
    std::shared_ptr<ExerciseEvent> exercise(std::int64_t count_to_activate,
                                            std::vector<std::string> gestures = {"squating_down"}) {
        return std::make_shared<ExerciseEvent>("squat", gestures, "key_press", count_to_activate, "space", clock);
    }

    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>(0.0);
};

using ExerciseFrames = BodyEventFrames;

// The release restarts the wait as well. The last held of the first repetition is at 0.75 s, the
// release at 0.875 s and the next trigger at 1.0 s: that is 0.25 s after the held but only 0.125 s
// after the release, so held waits until 1.125 s.
TEST_F(ExerciseFrames, ARepetitionTriggersHoldsEveryIntervalAndReleases) {
    add_body_event(exercise(1), {"squating_down"});
    const std::string squat = "squating_down";
    expect_timed_frames({still(),
                         // 0.25 s since construction: held in the same update as triggered
                         showing({squat}, {triggered("squating", true, 1), held(true)}), showing({squat}),
                         showing({squat}, {held(true)}), showing({squat}), showing({squat}, {held(true)}),
                         still({released(true, 1)}),
                         // 0.125 s after the release: no held with the second trigger
                         showing({squat}, {triggered("squating", true, 2)}), showing({squat}, {held(true)}),
                         still({released(true, 2)})});
}

// The flag is true when the repetition number is a multiple of count_to_activate: with 3 it is set
// for repetitions 3 and 6 and not for 7. Held and released repeat the flag of the trigger they
// follow.
TEST_F(ExerciseFrames, MatchingCountCountsTheRepetitionItIsFiredFor) {
    struct Case {
        std::int64_t count_to_activate;
        std::vector<bool> triggered_matching;  // per repetition 1, 2, ...
    };
    const std::vector<Case> cases = {
        {1, {true, true, true, true}},
        {3, {false, false, true, false, false, true, false}},
        {2, {false, true, false, true}},
    };
    for (const auto& counting : cases) {
        SCOPED_TRACE("count_to_activate " + std::to_string(counting.count_to_activate));
        add_body_event(exercise(counting.count_to_activate), {"squating_down"});
        for (std::size_t repetition = 1; repetition <= counting.triggered_matching.size(); ++repetition) {
            const bool matching = counting.triggered_matching[repetition - 1];
            const auto repeats = static_cast<std::int64_t>(repetition);
            // Steps of 0.25 s make held due in the same frame as each trigger, so the flag is
            // checked in all three calls.
            expect_timed_frames({showing({"squating_down"}, {triggered("squating", matching, repeats), held(matching)}),
                                 still({released(matching, repeats)}), still()},
                                0.25);
        }
        // The last gesture has already been released, so removal gives clear alone. It also makes
        // room for the next case, whose new event counts from 1 again.
        EXPECT_EQ(remove_events(), TriggerCalls{clear});
    }
}

// The comparison is strict. The clock starts at 0, so after the first step the elapsed time is the
// very number 0.2, and this must not be enough.
TEST_F(ExerciseFrames, HeldComesOnlyAfterMoreThanTheIntervalAndRestartsIt) {
    add_body_event(exercise(1), {"squating_down"});
    const std::string squat = "squating_down";
    // Exactly 0.2 s after construction: triggered alone; held at 0.325 s, then not at 0.45 s
    // (0.125 s after that held), but at 0.575 s.
    expect_timed_frames({showing({squat}, {triggered("squating", true, 1)})}, 0.2);
    expect_timed_frames({showing({squat}, {held(true)}), showing({squat}), showing({squat}, {held(true)})}, 0.125);
}

// Both gestures begin in one frame: the first makes the total 1 (no match for 2), the second makes
// it 2 (match). When squating ends it is released with the latest flag and total, (true, 2), not
// with the (false, 1) of its own trigger. Each gesture has its own wait for held, hence two held
// calls in the first frame.
TEST_F(ExerciseFrames, TwoGesturesShareTheRepetitionTotal) {
    add_body_event(exercise(2, {"squating_down", "walking_step"}), {"squating_down", "walking_step"});
    expect_timed_frames({showing({"squating_down", "walking_step"},
                                 {triggered("squating", false, 1), held(false), triggered("walking", true, 2),
                                  held(true)}),
                         showing({"walking_step"}, {released(true, 2), held(true)}),
                         showing({"walking_step"}, {held(true)}), still({released(true, 2)})},
                        0.25);
}

// Counting is tied to the triggered call. Without it the total stays 0 and the flag false, even
// for a count_to_activate of 1, which would otherwise match each repetition.
TEST_F(ExerciseFrames, WithoutTriggeredBoundNothingIsCountedButHeldAndReleasedStillCome) {
    add_body_event(exercise(1), {"squating_down"}, {"held", "released", "clear"});
    expect_timed_frames({showing({"squating_down"}, {held(false)}), still({released(false, 0)}),
                         showing({"squating_down"}, {held(false)})},
                        0.25);
}

// Removal has to end what the user still holds, or a pressed key would stay down. Released comes
// before clear, and a gesture that has already ended is not released twice.
TEST_F(ExerciseFrames, RemovalReleasesWhatIsTakenUpThenClears) {
    struct Case {
        std::string name;
        Frames before;
        TriggerCalls at_removal;
    };
    const std::vector<Case> cases = {
        {"nothing seen", {still(), still()}, {clear}},
        {"taken up and held", {showing({"squating_down"}, {triggered("squating", true, 1), held(true)})},
         {released(true, 1), clear}},
        {"released already", {showing({"squating_down"}, {triggered("squating", true, 1), held(true)}),
                              still({released(true, 1)})},
         {clear}},
    };
    for (const auto& removal : cases) {
        SCOPED_TRACE(removal.name);
        add_body_event(exercise(1), {"squating_down"});
        expect_timed_frames({still()});  // a gesture left live by the last removal ends
        expect_timed_frames(removal.before, 0.25);
        EXPECT_EQ(remove_events(), removal.at_removal);
    }
}

// Without an underscore the whole name is used, and a leading underscore gives an empty name. The
// event's own name "x" appears nowhere in the arguments.
TEST_F(ExerciseFrames, TheExerciseNameIsTheGestureNameUpToItsFirstUnderscore) {
    for (const auto& [gesture, exercise_name] :
         std::vector<std::pair<std::string, std::string>>{{"jump", "jump"}, {"_down", ""}, {"a_b_c", "a"}}) {
        add_body_event(std::make_shared<ExerciseEvent>("x", std::vector<std::string>{gesture}, "key_press", 1,
                                                       std::nullopt, clock),
                       {gesture}, {"triggered"});
        // Triggered is the only bound type here, so the length of this step does not affect the
        // calls.
        clock->advance(0.1);
        const auto calls = run_frame({{"body", {gesture}}});
        ASSERT_EQ(calls.size(), 1u) << gesture;
        // A new event is built for each name, so the repetition count is 1 every time.
        EXPECT_EQ(calls[0].args, (TriggerArguments{exercise_name, true, text("key_press"), whole(1), none}));
        remove_events();
    }
}

// The state is true before any gesture was seen and stays so through empty frames; the first
// release is what turns it false. Code that reads the state must not take true to mean that a
// repetition is under way.
TEST_F(ExerciseFrames, AnExerciseEventIsActiveFromConstruction) {
    const auto event = exercise(1);
    EXPECT_TRUE(event->get_state());
    EXPECT_EQ(event->get_exercise_name(), "squat");
    add_body_event(event, {"squating_down"});
    expect_timed_frames({still(), still()});
    EXPECT_TRUE(event->get_state());
    expect_timed_frames(
        {showing({"squating_down"}, {triggered("squating", true, 1), held(true)}), still({released(true, 1)})});
    EXPECT_FALSE(event->get_state());
}

// ExtremityTriggerEvent's calls for the trigger "left_hand_raised", action "left_click", no key.
TriggerCall extremity_triggered(std::int64_t count) {
    // The count is the number of releases so far, so the first trigger passes 0. The name is the
    // gesture's without its "_triggered" ending.
    return {"triggered", {text("left_hand_raised"), text("left_click"), whole(count), none}};
}
const TriggerCall extremity_held{"held", {text("left_click"), none}};
// Here the count already includes the gesture that is ending: the trigger with 0 is followed by a
// release with 1.
TriggerCall extremity_released(std::int64_t count) {
    return {"released", {text("left_hand_raised"), text("left_click"), whole(count), none}};
}

class ExtremityFrames : public BodyEventFrames {
protected:
    // The default argument can name raised, declared further down, because default arguments are
    // compiled once the class is complete. It has to be static, since a default argument cannot
    // use a member of an object.
    std::shared_ptr<ExtremityTriggerEvent> extremity(std::vector<std::string> gestures = {raised}) {
        return std::make_shared<ExtremityTriggerEvent>(gestures, "left_click", std::nullopt, clock);
    }
    static inline const std::string raised = "left_hand_raised_triggered";
};

// The wait for held starts at the trigger, unlike an exercise's first one, which counts from
// construction. The trigger comes at 0.25 s and gives no held in its own frame; held follows at
// 0.5 s and 0.75 s.
TEST_F(ExtremityFrames, EachTriggerCountsWhenReleasedAndHeldRepeatsFromTheTrigger) {
    const auto event = extremity();
    add_body_event(event, {raised});
    EXPECT_FALSE(event->get_state());
    expect_timed_frames({still(), showing({raised}, {extremity_triggered(0)}), showing({raised}),
                         showing({raised}, {extremity_held}), showing({raised}), showing({raised}, {extremity_held}),
                         still({extremity_released(1)}), still(), showing({raised}, {extremity_triggered(1)}),
                         still({extremity_released(2)})});
    EXPECT_FALSE(event->get_state());
}

// The count rises at the release and not in the triggered call, so it goes on to 1 and 2 although
// no triggered function is bound.
TEST_F(ExtremityFrames, WithoutTriggeredBoundHeldComesAtOnceAndReleasesStillCount) {
    add_body_event(extremity(), {raised}, {"held", "released", "clear"});
    expect_timed_frames({showing({raised}, {extremity_held}), still({extremity_released(1)}),
                         showing({raised}, {extremity_held}), still({extremity_released(2)})},
                        0.25);
}

// The left hand is at its second trigger (count 1) while the right hand, in the same frame, starts
// from 0. An exercise event would add both into one total.
TEST_F(ExtremityFrames, GesturesKeepTheirOwnCounts) {
    const std::string right = "right_hand_raised_triggered";
    add_body_event(extremity({raised, right}), {raised, right});
    const TriggerCall right_triggered{"triggered", {text("right_hand_raised"), text("left_click"), whole(0), none}};
    const TriggerCall right_released{"released", {text("right_hand_raised"), text("left_click"), whole(1), none}};
    expect_timed_frames({showing({raised}, {extremity_triggered(0)}), still({extremity_released(1)}),
                         showing({raised, right}, {extremity_triggered(1), right_triggered}),
                         showing({right}, {extremity_released(2)}), still({right_released})});
}

// A removal is not a finished gesture: the release passes 0, where letting go would have passed 1.
// The second event sees only an empty frame, so it has nothing to release.
TEST_F(ExtremityFrames, RemovalReleasesWithTheCountUnraisedThenClears) {
    add_body_event(extremity(), {raised});
    expect_timed_frames({showing({raised}, {extremity_triggered(0)})});
    EXPECT_EQ(remove_events(), (TriggerCalls{extremity_released(0), clear}));
    add_body_event(extremity(), {raised});
    expect_timed_frames({still()});
    EXPECT_EQ(remove_events(), TriggerCalls{clear});
}

// Nothing is left before the ending, and the event still triggers, with an empty text as its first
// argument.
TEST_F(ExtremityFrames, ShortNamesGiveAnEmptyExtremity) {
    add_body_event(extremity({"_triggered"}), {"_triggered"}, {"triggered"});
    clock->advance(0.1);
    EXPECT_EQ(run_frame({{"body", {"_triggered"}}}),
              (TriggerCalls{{"triggered", {text(""), text("left_click"), whole(0), none}}}));
}

// Events are built from JSON as a configuration would give them. The full definition shows that
// key_down_interval and frames_for_press are accepted for an exercise.
TEST(BodyEventClasses, DefinitionsAreCheckedWhenTheEventIsBuilt) {
    const GestureEvents registry;
    const EventClass& exercise = registry.get_event("ExerciseEvent");
    const auto built = exercise.create(
        "ExerciseEvent", Json::parse(R"({"exercise_name": "squat", "gesture_types": ["squating_down"],
                                         "action_type": "key_press", "count_to_activate": 2,
                                         "key_down_interval": 1.0, "key": "space", "frames_for_press": 5})"));
    EXPECT_EQ(built->get_all_used_gestures(), NameSet{"squating_down"});
    EXPECT_EQ(built->get_event_trigger_types(), all_triggers);
    EXPECT_EQ(built->get_bodypart_types(), NameSet{"body"});
    // The role must be one the event declares. "hand" is not, and the "body" role would stay
    // unfilled.
    EXPECT_THROW(built->set_bodypart_names({{"body", "hand"}}), RuntimeError);

    // In turn: a missing name, a text where a list is needed, a fractional count and an unknown
    // argument.
    for (const char* args : {R"({"gesture_types": ["a_b"], "action_type": "key_press"})",
                             R"({"exercise_name": "a", "gesture_types": "a_b", "action_type": "key_press"})",
                             R"({"exercise_name": "a", "gesture_types": ["a_b"], "action_type": "key_press",
                                 "count_to_activate": 1.5})",
                             R"({"exercise_name": "a", "gesture_types": ["a_b"], "action_type": "key_press",
                                 "repeat": 1})"}) {
        EXPECT_THROW(exercise.create("ExerciseEvent", Json::parse(args)), TypeError) << args;
    }
    // These counts have the right type and a wrong value, so the error is a ValueError, and its
    // whole message is compared because it names the class, the argument and the rejected number.
    for (const int count : {0, -3}) {
        try {
            exercise.create("ExerciseEvent",
                            Json::parse(R"({"exercise_name": "a", "gesture_types": ["a_b"], "action_type": "key_press",
                                            "count_to_activate": )" + std::to_string(count) + "}"));
            ADD_FAILURE() << "built with count_to_activate " << count;
        } catch (const ValueError& error) {
            EXPECT_EQ(error.what(), "ExerciseEvent: count_to_activate must be a whole number of at least 1, not " +
                                        std::to_string(count));
        }
    }

    const EventClass& extremity = registry.get_event("ExtremityTriggerEvent");
    EXPECT_NO_THROW(extremity.create("ExtremityTriggerEvent",
                                     Json::parse(R"({"extremity_name": "left", "gesture_types": ["left_triggered"],
                                                     "action_type": "key_down", "key": "w"})")));
    // count_to_activate is valid for an exercise but unknown to this class, and a key has to be
    // text.
    for (const char* args : {R"({"gesture_types": ["a"], "action_type": "left_click"})",
                             R"({"extremity_name": "a", "gesture_types": ["a"], "action_type": "left_click",
                                 "count_to_activate": 1})",
                             R"({"extremity_name": "a", "gesture_types": ["a"], "action_type": "left_click",
                                 "key": 3})"}) {
        EXPECT_THROW(extremity.create("ExtremityTriggerEvent", Json::parse(args)), TypeError) << args;
    }
}

}  // namespace
}  // namespace corvalo
