/*
 * Tests the checking of JSON arguments against a list of declared parameters. The constructor
 * refuses unknown, missing and wrongly typed members and fills in defaults, after which typed
 * getters read the values. Bad input from outside gives a TypeError with an exact message, while
 * asking for an undeclared name gives an AssertionFailure.
 */
#include "core/keyword_arguments.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// After the name and kind come whether null is allowed and the default. A parameter without a
// default has to be given, as the first two here; only key accepts null.
const std::vector<Parameter> exercise_parameters = {
    {"exercise_name", ValueKind::text},
    {"gesture_types", ValueKind::texts},
    {"count_to_activate", ValueKind::integer, false, Json(1)},
    {"key_down_interval", ValueKind::real, false, Json(0.2)},
    {"key", ValueKind::text, true, Json(nullptr)},
    {"repeat", ValueKind::boolean, false, Json(false)},
};

// The interval is given as the whole number 1 and still read as a real, while count_to_activate is
// left out and takes its default of 1. The repeated squat_down is kept in order by texts and
// merged by text_set.
TEST(KeywordArguments, GivenValuesAndDefaults) {
    const KeywordArguments args("ExerciseEvent", exercise_parameters,
                                Json::parse(R"({"exercise_name": "squat", "gesture_types": ["squat_down", "squat_up", "squat_down"],
                                                "key_down_interval": 1, "repeat": true})"));
    EXPECT_EQ(args.text("exercise_name"), "squat");
    EXPECT_EQ(args.texts("gesture_types"), (std::vector<std::string>{"squat_down", "squat_up", "squat_down"}));
    EXPECT_EQ(args.text_set("gesture_types"), (std::set<std::string>{"squat_down", "squat_up"}));
    EXPECT_EQ(args.integer("count_to_activate"), 1);
    EXPECT_DOUBLE_EQ(args.real("key_down_interval"), 1.0);
    EXPECT_EQ(args.optional_text("key"), std::nullopt);
    EXPECT_TRUE(args.boolean("repeat"));
    // This name is not among the declared parameters, so reading it is a mistake in the calling
    // code and not in the arguments.
    EXPECT_THROW(args.get("frames_for_press"), AssertionFailure);
}

TEST(KeywordArguments, RefusesBadMembersNamingClassAndMember) {
    // Each case has exactly one fault, so the expected message does not depend on the order of the
    // checks. Values are quoted as compact JSON, and a parameter that accepts null says so in its
    // message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"exercise_name": "squat", "gesture_types": [], "speed": 2})",
         "ExerciseEvent got an unexpected argument: speed"},
        {R"({"gesture_types": []})", "ExerciseEvent is missing the argument: exercise_name"},
        {R"({"exercise_name": 3, "gesture_types": []})", "ExerciseEvent argument exercise_name must be text, not 3"},
        {R"({"exercise_name": "squat", "gesture_types": ["a", 1]})",
         "ExerciseEvent argument gesture_types must be an array of texts, not [\"a\",1]"},
        {R"({"exercise_name": "squat", "gesture_types": [], "count_to_activate": 1.5})",
         "ExerciseEvent argument count_to_activate must be a whole number, not 1.5"},
        {R"({"exercise_name": "squat", "gesture_types": [], "key_down_interval": true})",
         "ExerciseEvent argument key_down_interval must be a number, not true"},
        {R"({"exercise_name": "squat", "gesture_types": [], "key": 5})",
         "ExerciseEvent argument key must be text or null, not 5"},
        {R"({"exercise_name": null, "gesture_types": []})", "ExerciseEvent argument exercise_name must be text, not null"},
        {R"(["squat"])", "ExerciseEvent takes its arguments as an object, not [\"squat\"]"},
    };
    for (const auto& [args, message] : cases) {
        try {
            // The object is thrown away at once, because the constructor does all the checking
            // tested here.
            KeywordArguments("ExerciseEvent", exercise_parameters, Json::parse(args));
            ADD_FAILURE() << args << " was accepted";
        } catch (const TypeError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// Null passes the constructor because the parameter allows it. It fails only when read with text;
// optional_text is the getter that can return it.
TEST(KeywordArguments, NoneReadAsAValueIsATypeError) {
    const KeywordArguments args("SmilingEvent", {{"key", ValueKind::text, true, Json(nullptr)}}, Json::object());
    EXPECT_THROW(args.text("key"), TypeError);
}

}  // namespace
}  // namespace corvalo
