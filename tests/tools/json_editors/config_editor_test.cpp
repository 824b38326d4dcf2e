/*
 * Runs the two activated-gesture queries of ConfigEditor against small configurations, one query
 * giving a list of names and the other a map from name to stored JSON object. Each test writes
 * config.json into a temporary data folder and only then builds the editor, so the editor starts
 * from that text. The table of cases gives both queries the same gesture type and checks their
 * results side by side. The remaining tests cover which object the map points to and which error
 * is thrown when a section or member is missing or has the wrong type.
 */
#include "tools/json_editors/config_editor.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using testing::TemporaryDataFolder;
using Names = std::vector<std::string>;

// The section is pasted in as raw text, so it must be a complete JSON value: {"a": 1} becomes
// {"body_gestures": {"a": 1}}.
std::string config_with_body_gestures(const std::string& body_gestures) {
    return R"({"body_gestures": )" + body_gestures + "}";
}

// Keeps the order in which the map iterates, so comparing the result with a list checks the order
// of the keys as well as their presence.
Names keys_of(const ActivatedGestures& gestures) {
    Names names;
    for (const auto& [name, object] : gestures) names.push_back(name);
    return names;
}

// The two expected lists are separate because a name can occur twice in the list of names but only
// once as a map key, as in {"up", "x", "up"} against {"up", "x"}.
struct ActivatedCase {
    std::string label;
    std::string body_gestures;
    std::string gesture_type;
    Names names;
    Names map_keys;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ActivatedCase. Failures then show the label instead of the whole case.
void PrintTo(const ActivatedCase& c, std::ostream* out) { *out << c.label; }

class ActivatedQueries : public ::testing::TestWithParam<ActivatedCase> {};

TEST_P(ActivatedQueries, ListAndMap) {
    const auto& c = GetParam();
    TemporaryDataFolder folder;
    folder.write("config.json", config_with_body_gestures(c.body_gestures));
    ConfigEditor editor;
    EXPECT_EQ(editor.get_activated_gesture_names(c.gesture_type), c.names);
    EXPECT_EQ(keys_of(editor.get_activated_gestures(c.gesture_type)), c.map_keys);
}

// t2 is false and drops out, while t3 counts because the number 1 is taken as true. The exercises
// are empty, so a query that reads them instead finds nothing.
const std::string two_triggers =
    R"({"extremity_triggers": {"t1": {"activated": true, "landmark": "left_wrist", "coordinates": [1, 2]},
                               "t2": {"activated": false}, "t3": {"activated": 1}},
        "exercises": {"equipment": {}, "no_equipment": {}}})";

// In the truth tests [0] counts because a list is judged by being non-empty, not by its contents.
// Where both groups hold "squat", the no_equipment one replaces the whole exercise but keeps its
// first place: "deep" comes before curl's "up", and the old activated "down" is gone. With "up" in
// two exercises the list repeats it and the map keeps it at its first position. Labels become test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ActivatedQueries,
    ::testing::Values(
        ActivatedCase{"triggers", two_triggers, "extremity_triggers", {"t1", "t3"}, {"t1", "t3"}},
        ActivatedCase{"misspelt_type_means_exercises", two_triggers, "extremity_trigger", {}, {}},
        ActivatedCase{"truth_tests",
                      R"({"extremity_triggers": {},
                          "exercises": {"equipment": {}, "no_equipment": {"e": {"states": {
                              "one": {"activated": 1}, "zero": {"activated": 0}, "text": {"activated": "x"},
                              "empty_text": {"activated": ""}, "null": {"activated": null},
                              "list": {"activated": [0]}, "empty_list": {"activated": []},
                              "object": {"activated": {"a": 1}}, "empty_object": {"activated": {}}}}}}})",
                      "exercises",
                      {"one", "text", "list", "object"},
                      {"one", "text", "list", "object"}},
        ActivatedCase{"no_equipment_replaces_equipment_in_place",
                      R"({"extremity_triggers": {},
                          "exercises": {
                              "equipment": {"squat": {"states": {"down": {"activated": true}}},
                                            "curl": {"states": {"up": {"activated": true}}}},
                              "no_equipment": {"lunge": {"states": {"lunge_down": {"activated": true}}},
                                               "squat": {"states": {"deep": {"activated": true},
                                                                    "down": {"activated": false}}}}}})",
                      "exercises",
                      {"deep", "up", "lunge_down"},
                      {"deep", "up", "lunge_down"}},
        ActivatedCase{"state_in_two_exercises",
                      R"({"extremity_triggers": {},
                          "exercises": {"equipment": {"a": {"states": {"up": {"activated": true}}}},
                                        "no_equipment": {"b": {"states": {"x": {"activated": true},
                                                                          "up": {"activated": true}}}}}})",
                      "exercises",
                      {"up", "x", "up"},
                      {"up", "x"}},
        ActivatedCase{"nothing_activated",
                      R"({"extremity_triggers": {"t": {"activated": false}},
                          "exercises": {"equipment": {}, "no_equipment": {"e": {"states": {}}}}})",
                      "exercises",
                      {},
                      {}}),
    [](const auto& info) { return info.param.label; });

TEST(ConfigEditorQueries, MapHoldsTheStoredObjectsOfTheLastAddition) {
    TemporaryDataFolder folder;
    folder.write("config.json",
                 config_with_body_gestures(R"({"extremity_triggers": {"t": {"activated": true, "coordinates": [3, 4]}},
                     "exercises": {"equipment": {"a": {"states": {"up": {"activated": true, "tag": 1}}}},
                                   "no_equipment": {"b": {"states": {"up": {"activated": true, "tag": 2}}}}}})"));
    ConfigEditor editor;
    const auto triggers = editor.get_activated_gestures("extremity_triggers");
    // Compares addresses, not contents: the map must point at the editor's own data, so a map of
    // pointers to copies would fail here.
    EXPECT_EQ(triggers.at("t"), &editor.get_data("body_gestures/extremity_triggers/t"));
    EXPECT_EQ(triggers.at("t")->at("coordinates"), Json::parse("[3, 4]"));
    // Exercises a and b both have an activated "up". Tag 2 belongs to b under no_equipment, which
    // is added later and so wins over tag 1.
    EXPECT_EQ(editor.get_activated_gestures("exercises").at("up")->at("tag"), 2);
}

// Runs both queries on the body_gestures section and hands each error of kind Error to check.
template <typename Error, typename Check>
void expect_queries_fail(const std::string& body_gestures, const std::string& gesture_type, Check check) {
    TemporaryDataFolder folder;
    folder.write("config.json", config_with_body_gestures(body_gestures));
    ConfigEditor editor;
    // Each query has its own try block, and ADD_FAILURE does not end the function, so the second
    // query runs even if the first gave a result. An exception of another type is not caught here
    // and fails the test.
    try {
        editor.get_activated_gesture_names(gesture_type);
        ADD_FAILURE() << body_gestures << " gave names";
    } catch (const Error& error) {
        check(error);
    }
    try {
        editor.get_activated_gestures(gesture_type);
        ADD_FAILURE() << body_gestures << " gave a map";
    } catch (const Error& error) {
        check(error);
    }
}

TEST(ConfigEditorQueries, MissingSectionsAndMembers) {
    // The message field is the full error text in the first table and only the missing key in the
    // second.
    struct Case {
        std::string body_gestures;
        std::string gesture_type;
        std::string message;
    };
    const std::vector<Case> path_errors = {
        {R"({"exercises": {"equipment": {}, "no_equipment": {}}})", "extremity_triggers",
         "body_gestures/extremity_triggers does not exist."},
        {R"({"extremity_triggers": {}, "exercises": {"no_equipment": {}}})", "exercises",
         "body_gestures/exercises/equipment does not exist."},
        {R"({"extremity_triggers": {}, "exercises": {"equipment": {}}})", "exercises",
         "body_gestures/exercises/no_equipment does not exist."},
        {R"({"extremity_triggers": {}, "exercises": {"equipment": [1]}})", "exercises",
         "body_gestures/exercises/no_equipment does not exist."},  // both are read before either is checked
    };
    for (const auto& c : path_errors) {
        expect_queries_fail<ConfigPathError>(c.body_gestures, c.gesture_type,
                                             [&](const auto& error) { EXPECT_EQ(error.what(), c.message); });
    }
    // Below the section level a missing member raises another error type, which carries the bare
    // key and not the path: an exercise needs "states", and a trigger or state needs "activated".
    const std::vector<Case> key_errors = {
        {R"({"extremity_triggers": {"t": {"landmark": "nose"}}})", "extremity_triggers", "activated"},
        {R"({"extremity_triggers": {}, "exercises": {"equipment": {"e": {}}, "no_equipment": {}}})", "exercises",
         "states"},
        {R"({"extremity_triggers": {}, "exercises": {"equipment": {}, "no_equipment": {"e": {"states": {"s": {}}}}}})",
         "exercises", "activated"},
    };
    for (const auto& c : key_errors) {
        expect_queries_fail<MissingKeyError>(c.body_gestures, c.gesture_type,
                                             [&](const auto& error) { EXPECT_EQ(error.key(), c.message); });
    }
}

TEST(ConfigEditorQueries, SectionsThatAreNotObjectsFail) {
    for (const std::string body_gestures :
         {R"({"extremity_triggers": [1]})", R"({"extremity_triggers": {"t": 1}})",
          R"({"exercises": {"equipment": {"e": {"states": [1]}}, "no_equipment": {}}})",
          R"({"exercises": {"equipment": {"e": 3}, "no_equipment": {}}})"}) {
        // A type other than extremity_triggers is read as exercises, so "x" is enough to reach the
        // broken exercise entries.
        const std::string type = body_gestures.find("extremity") != std::string::npos ? "extremity_triggers" : "x";
        // The check is empty because only the error type matters here.
        expect_queries_fail<TypeError>(body_gestures, type, [](const auto&) {});
    }
}

}  // namespace
}  // namespace corvalo
