/*
 * Checks how JSON keyword arguments are held against a declared list of names, shapes and
 * defaults. One half calls a shared reader that returns a completed JSON object; the other builds
 * an argument holder and takes typed values out of it. In both halves a bad call must raise a
 * TypeError whose text names the owner and the keyword, and these texts are compared in full, so a
 * change of wording breaks the tests. The tables pair JSON input with the expected message, and
 * the test bodies only run them.
 */
#include "tools/keyword_arguments.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// The static is built on the first call and then shared by the tests, which only read from it. An
// entry with std::nullopt as its third part has no default and must be given; here that is count
// alone. A null default is stated as Json(nullptr), which is a value and not a missing default.
const KeywordReader& reader() {
    static const KeywordReader keywords(
        "Sample.update",
        {{"count", shape::integer(), std::nullopt},
         {"spot", shape::absent_or(shape::numbers(2)), Json(nullptr)},
         {"names", shape::sequence_of(shape::text()), Json::array()},
         {"circles", shape::map_of(shape::tuple_of({shape::numbers(2), shape::boolean()})), Json::object()},
         {"key", shape::absent_or(shape::record({{"text", shape::text()}, {"x", shape::integer()}})), Json(nullptr)},
         {"level", shape::absent_or(shape::number()), Json(nullptr)}});
    return keywords;
}

TEST(KeywordReader, FillsDefaultsInParameterOrderAndKeepsGivenValues) {
    // The two keywords come in reverse order on purpose: the result must follow the declaration,
    // with count first and level last, and the four gaps between them filled from the defaults.
    const Json read = reader().read(Json::parse(R"({"level": 2, "count": 3})"));
    EXPECT_EQ(read.dump(), R"({"count":3,"spot":null,"names":[],"circles":{},"key":null,"level":2})");
    // Also shows what the shapes let through: a negative integer, whole and fractional numbers
    // mixed in one pair, and a record with a member, action, that its shape doesn't list. That
    // extra member must survive the read.
    const Json full = Json::parse(
        R"({"count": -1, "spot": [1.5, 2], "names": ["a"], "circles": {"c": [[1, 2], true]},
            "key": {"text": "q", "x": 4, "action": null}, "level": 0.25})");
    EXPECT_EQ(reader().read(full), full);
}

// One refused call: arguments is JSON text that must itself parse, and message is the whole
// expected error text.
struct BadCall {
    std::string label;
    std::string arguments;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCall.
// Without it a failing case would not be printed by its label.
void PrintTo(const BadCall& c, std::ostream* out) { *out << c.label; }

class KeywordReaderRefuses : public ::testing::TestWithParam<BadCall> {};

TEST_P(KeywordReaderRefuses, NamingTheOwnerAndTheKeyword) {
    try {
        reader().read(Json::parse(GetParam().arguments));
        FAIL() << "accepted " << GetParam().arguments;
    } catch (const TypeError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Apart from the one fault under test, the arguments are valid, so the message can't come from
// another check. A fault deep inside a value is reported with the whole keyword value, as in
// ["a",2] for the single bad 2. In the last case 100 letters and two quotes make 102 characters;
// the message keeps the first 60, the opening quote and 59 letters, and then adds the dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordReaderRefuses,
    ::testing::Values(
        BadCall{"unknown", R"({"count": 1, "colour": 2})", "Sample.update got an unexpected keyword argument 'colour'"},
        BadCall{"missing", R"({"spot": null})", "Sample.update is missing the required keyword argument 'count'"},
        BadCall{"not_an_object", R"([1])", "Sample.update takes its keyword arguments as an object, not [1]"},
        BadCall{"real_for_integer", R"({"count": 1.0})",
                "Sample.update keyword argument 'count' must be an integer, not 1.0"},
        BadCall{"boolean_is_no_number", R"({"count": 1, "level": true})",
                "Sample.update keyword argument 'level' must be a number or null, not true"},
        BadCall{"short_pair", R"({"count": 1, "spot": [1]})",
                "Sample.update keyword argument 'spot' must be an array of 2 numbers or null, not [1]"},
        BadCall{"element_type", R"({"count": 1, "names": ["a", 2]})",
                "Sample.update keyword argument 'names' must be an array, each element a text, not [\"a\",2]"},
        BadCall{"tuple_member", R"({"count": 1, "circles": {"c": [[1, 2], 1]}})",
                "Sample.update keyword argument 'circles' must be an object, each member [an array of 2 numbers, "
                "a boolean], not {\"c\":[[1,2],1]}"},
        BadCall{"record_member_missing", R"({"count": 1, "key": {"text": "q"}})",
                "Sample.update keyword argument 'key' must be {text: a text, x: an integer} or null, "
                "not {\"text\":\"q\"}"},
        BadCall{"long_value_shortened", R"({"count": ")" + std::string(100, 'x') + R"("})",
                "Sample.update keyword argument 'count' must be an integer, not \"" + std::string(59, 'x') +
                    "..."}));

const std::vector<Keyword> exercise_keywords = {
    {"exercise_name", shape::text(), std::nullopt},
    {"gesture_types", shape::texts(), std::nullopt},
    {"count_to_activate", shape::integer(), Json(1)},
    {"key_down_interval", shape::number(), Json(0.2)},
    {"key", shape::absent_or(shape::text()), Json(nullptr)},
    {"repeat", shape::boolean(), Json(false)},
};

TEST(KeywordArguments, TypedReadsOfGivenValuesAndDefaults) {
    // key_down_interval is given as the integer 1, which a number shape accepts and real() returns
    // as 1.0. count_to_activate and key are left out, so their reads come from the defaults.
    const KeywordArguments args("ExerciseEvent", exercise_keywords,
                                Json::parse(R"({"exercise_name": "squat", "gesture_types": ["down", "up", "down"],
                                                "key_down_interval": 1, "repeat": true})"));
    EXPECT_EQ(args.text("exercise_name"), "squat");
    EXPECT_EQ(args.texts("gesture_types"), (std::vector<std::string>{"down", "up", "down"}));
    // The same argument read two ways: texts() keeps order and repeats, while text_set() folds
    // down, up, down into two members.
    EXPECT_EQ(args.text_set("gesture_types"), (std::set<std::string>{"down", "up"}));
    EXPECT_EQ(args.integer("count_to_activate"), 1);
    EXPECT_DOUBLE_EQ(args.real("key_down_interval"), 1.0);
    EXPECT_EQ(args.optional_text("key"), std::nullopt);
    EXPECT_TRUE(args.boolean("repeat"));
    // A name that was never declared is reported as an AssertionFailure, apart from the TypeError
    // used for bad arguments.
    EXPECT_THROW(args.get("frames_for_press"), AssertionFailure);
}

TEST(KeywordArguments, RefusesBadMembersNamingClassAndMember) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"exercise_name": "squat", "gesture_types": [], "count_to_activate": 1.5})",
         "ExerciseEvent keyword argument 'count_to_activate' must be an integer, not 1.5"},
        {R"({"exercise_name": "squat", "gesture_types": [], "key_down_interval": true})",
         "ExerciseEvent keyword argument 'key_down_interval' must be a number, not true"},
        {R"({"exercise_name": null, "gesture_types": []})",
         "ExerciseEvent keyword argument 'exercise_name' must be a text, not null"},
        {R"({"exercise_name": "squat"})", "ExerciseEvent is missing the required keyword argument 'gesture_types'"},
    };
    for (const auto& [args, message] : cases) {
        try {
            // The constructor alone must throw; no value has to be read first. An empty
            // gesture_types passes its shape, so it doesn't hide the fault under test.
            KeywordArguments("ExerciseEvent", exercise_keywords, Json::parse(args));
            // Unlike FAIL, this doesn't leave the function, so the remaining cases still run.
            ADD_FAILURE() << args << " was accepted";
        } catch (const TypeError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(KeywordArguments, NoneReadAsAValueIsATypeError) {
    // The null default satisfies the shape, so construction succeeds and the error comes from
    // text() itself. A caller that expects null has to use optional_text().
    const KeywordArguments args("SmilingEvent", {{"key", shape::absent_or(shape::text()), Json(nullptr)}},
                                Json::object());
    EXPECT_THROW(args.text("key"), TypeError);
}

}  // namespace
}  // namespace corvalo
