/*
 * Checks the editor under the specialised ones: loading a JSON file from the data folder, reading
 * and replacing values by slash-separated paths, converting arrays and saving. The document is
 * read once at construction and then lives in memory, so reads give access to that copy and the
 * file changes only on save. The tests also fix which kind of error belongs to which failure,
 * since callers tell a missing path, a wrong type and a bad file apart by it.
 */
#include "tools/json_editors/json_editor.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <limits>

#include "core/errors.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using testing::TemporaryDataFolder;

class JSONEditorTest : public ::testing::Test {
protected:
    // Writes the file before building the editor, which needs it to exist. The folder is a member
    // of the fixture and so outlives the editors created in a test.
    JSONEditor load(const std::string& text, IterType iter_type = IterType::none) {
        folder.write("doc.json", text);
        return JSONEditor("doc.json", iter_type);
    }

    TemporaryDataFolder folder;
};

TEST_F(JSONEditorTest, PathIsDataFolderFollowedByFileName) {
    folder.write("doc.json", "{}");
    JSONEditor editor("doc.json");
    EXPECT_EQ(editor.path, (folder.folder() / "doc.json").string());
}

TEST_F(JSONEditorTest, KeyPathsWalkObjectsFromTheRoot) {
    folder.write("doc.json", R"({"a": {"b": {"c": 5}, "": {"x": 1}}, "": 7, "z": {}, "c": 9})");
    JSONEditor editor("doc.json");
    EXPECT_EQ(editor.get_data("a/b/c"), 5);
    // Two slashes in a row enclose an empty name, so this walks "a", then "", then "x".
    EXPECT_EQ(editor.get_data("a//x"), 1);
    EXPECT_EQ(editor.get_data(""), 7) << "an empty path is the member with the empty name";
    EXPECT_TRUE(editor.get_data("a/b").is_object());
}

TEST_F(JSONEditorTest, MissingMembersFailWithTheWholePath) {
    folder.write("doc.json", R"({"a": {"b": 1}, "z": {}, "c": 9})");
    JSONEditor editor("doc.json");
    // The member "c" exists at the root but not in "z", so "z/c" shows that a lookup never falls
    // back to an outer object. For "a/nope/b" the walk stops at "nope", yet the message still
    // names the whole path.
    for (const std::string path : {"nope", "a/nope", "z/c", "z/", "a/nope/b"}) {
        try {
            editor.get_data(path);
            ADD_FAILURE() << path << " was found";
        } catch (const ConfigPathError& error) {
            EXPECT_EQ(std::string(error.what()), path + " does not exist.");
        }
    }
}

TEST_F(JSONEditorTest, EmptyPathFailsWithoutAnEmptyMember) {
    auto editor = load(R"({"a": 1})");
    EXPECT_THROW(editor.get_data(""), ConfigPathError);
}

TEST_F(JSONEditorTest, PathsNeverIndexArraysOrScalars) {
    auto editor = load(R"({"list": [{"x": 1}], "number": 3, "text": "ab"})");
    // A step into an array or scalar is a type error and not a missing path, even where an element
    // 0 exists.
    EXPECT_THROW(editor.get_data("list/0"), TypeError);
    EXPECT_THROW(editor.get_data("list/0/x"), TypeError);
    EXPECT_THROW(editor.get_data("number/x"), TypeError);
    EXPECT_THROW(editor.get_data("text/0"), TypeError);
}

TEST_F(JSONEditorTest, RootThatIsNotAnObjectFailsEveryRead) {
    // A root array loads without complaint; the error comes only with the first read.
    auto editor = load("[1, 2]");
    EXPECT_THROW(editor.get_data("0"), TypeError);
}

TEST_F(JSONEditorTest, ReadsHandOutTheStoredValueItself) {
    auto editor = load(R"({"a": {"b": 1}})");
    Json& first = editor.get_data("a");
    first["b"] = 2;
    EXPECT_EQ(&first, &editor.get_data("a"));
    EXPECT_EQ(editor.get_data("a/b"), 2);
}

TEST_F(JSONEditorTest, TraverseReturnsTheObjectHoldingTheLastKey) {
    auto editor = load(R"({"a": {"b": {"c": 1}}})");
    EXPECT_EQ(&editor._traverse_json({"a", "b", "c"}), &editor.get_data("a/b"));
    // The last key must exist too, although the object that holds it is what gets returned. The
    // failure here is a MissingKeyError, whereas get_data reports a ConfigPathError with the whole
    // path.
    EXPECT_THROW(editor._traverse_json({"a", "x"}), MissingKeyError);
}

TEST_F(JSONEditorTest, NumbersKeepTheirKindAndMembersTheirOrder) {
    auto editor = load(R"({"w": 60, "r": 60.5, "f": 60.0, "t": true, "z": 1, "a": 2, "m": 3})");
    EXPECT_TRUE(editor.get_data("w").is_number_integer());
    EXPECT_FALSE(editor.get_data("r").is_number_integer());
    EXPECT_FALSE(editor.get_data("f").is_number_integer());
    EXPECT_FALSE(editor.get_data("t").is_number());
    std::vector<std::string> names;
    for (const auto& [name, value] : editor.get_all_data().items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"w", "r", "f", "t", "z", "a", "m"}));
}

TEST_F(JSONEditorTest, ConstructionFailures) {
    folder.write("upper.JSON", "{}");
    folder.write("text.txt", "{}");
    folder.write("broken.json", "{\"a\": ");
    // This is well-formed JSON, but the number lies beyond the range of a double, so it is refused
    // like a syntax error.
    folder.write("huge.json", "{\"a\": 5E556}");
    try {
        JSONEditor editor("missing.json");
        ADD_FAILURE() << "a missing file was loaded";
    } catch (const AssertionFailure& error) {
        EXPECT_NE(std::string(error.what()).find("missing.json"), std::string::npos) << error.what();
    }
    // The extension is compared with its case: the content is valid and the file exists, but
    // ".JSON" is not accepted.
    EXPECT_THROW(JSONEditor("upper.JSON"), AssertionFailure);
    EXPECT_THROW(JSONEditor("text.txt"), AssertionFailure);
    try {
        JSONEditor editor("broken.json");
        ADD_FAILURE() << "invalid JSON was loaded";
    } catch (const ValueError& error) {
        EXPECT_NE(std::string(error.what()).find("broken.json"), std::string::npos) << error.what();
    }
    EXPECT_EQ(folder.read("broken.json"), "{\"a\": ") << "loading never changes the file";
    EXPECT_THROW(JSONEditor("huge.json"), ValueError) << "a number beyond the reals";
}

TEST_F(JSONEditorTest, FixedSequencesConvertArraysAtEveryDepth) {
    auto editor = load(R"({"a": [[1, 2], {"b": [3, 3]}]})", IterType::fixed_sequence);
    EXPECT_EQ(editor.get_data("a"), Json::parse(R"([[1, 2], {"b": [3, 3]}])"));
}

TEST_F(JSONEditorTest, SetsDropRepeatedElements) {
    auto editor = load(R"({"m": {"x": ["e1", "e2", "e1"]}})", IterType::set);
    EXPECT_EQ(editor.get_data("m/x"), Json::parse(R"(["e1", "e2"])"));
}

TEST_F(JSONEditorTest, SetsCannotHoldArraysOrObjects) {
    folder.write("a.json", R"({"m": [["x"]]})");
    folder.write("b.json", R"({"m": [{"x": 1}]})");
    EXPECT_THROW(JSONEditor("a.json", IterType::set), TypeError);
    EXPECT_THROW(JSONEditor("b.json", IterType::set), TypeError);
}

TEST_F(JSONEditorTest, UpdateReplacesValuesButNeverObjects) {
    auto editor = load(R"({"a": {"n": 1, "s": "x", "l": [1], "t": true, "z": null}})");
    // A value of each kind except an object can be replaced, even by an object, and paths can then
    // go into the new value.
    for (const std::string key : {"n", "s", "l", "t", "z"}) {
        editor.update("a/" + key, Json::parse(R"({"new": 1})"));
        EXPECT_EQ(editor.get_data("a/" + key + "/new"), 1);
    }
    try {
        editor.update("a", 5);
        ADD_FAILURE() << "an object was replaced";
    } catch (const AssertionFailure& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot update a as it is a JSONobject, not an attribute to change anentire JSON object, you "
                     "need to do it manually");
    }
    EXPECT_THROW(editor.update("a/missing", 1), ConfigPathError);
    EXPECT_FALSE(editor.get_data("a").contains("missing"));
}

TEST_F(JSONEditorTest, SaveWritesTheFormatByteForByte) {
    auto editor = load(
        "{\"b\":1,\"a\":[1,2.5,\"\xC3\xA9\"],\"e\":{},\"l\":[],\"n\":null,\"o\":{\"x\":true,\"y\":0.1,\"z\":1e-05}}",
        IterType::fixed_sequence);
    editor.save();
    EXPECT_EQ(folder.read("doc.json"),
              "{\n"
              "    \"b\": 1,\n"
              "    \"a\": [\n"
              "        1,\n"
              "        2.5,\n"
              "        \"\\u00e9\"\n"
              "    ],\n"
              "    \"e\": {},\n"
              "    \"l\": [],\n"
              "    \"n\": null,\n"
              "    \"o\": {\n"
              "        \"x\": true,\n"
              "        \"y\": 0.1,\n"
              "        \"z\": 1e-05\n"
              "    }\n"
              "}");
}

TEST_F(JSONEditorTest, SavedSetsReadBackAsArrays) {
    auto editor = load(R"({"m": ["a", "a"]})", IterType::set);
    editor.save();
    EXPECT_EQ(Json::parse(folder.read("doc.json")), Json::parse(R"({"m": ["a"]})"));
}

TEST_F(JSONEditorTest, FailedSaveLeavesTheOldFileIntact) {
    auto editor = load(R"({"v": 1})");
    // JSON has no way to write NaN, so the save must fail, and it must do so before the old file
    // is touched.
    editor.update("v", std::numeric_limits<double>::quiet_NaN());
    EXPECT_THROW(editor.save(), TypeError);
    EXPECT_EQ(folder.read("doc.json"), R"({"v": 1})");

    editor.update("v", 2);
    // Without write permission no new file can be made in the folder. Execute permission stays so
    // that doc.json can still be opened and compared.
    std::filesystem::permissions(folder.folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool writable_anyway = ::access(folder.folder().c_str(), W_OK) == 0;  // root ignores modes
    if (!writable_anyway) {
        EXPECT_THROW(editor.save(), RuntimeError);
        EXPECT_EQ(folder.read("doc.json"), R"({"v": 1})");
    }
    // Write permission has to return before the next save, which must then succeed in spite of the
    // two failures before it.
    std::filesystem::permissions(folder.folder(), std::filesystem::perms::owner_all);
    editor.save();
    EXPECT_EQ(folder.read("doc.json"), "{\n    \"v\": 2\n}");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.folder())) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST(SplitKeyPath, KeepsEmptyNames) {
    // The result has one name more than the path has slashes, so it is never empty: "/a//b" has
    // three slashes and gives four names.
    EXPECT_EQ(split_key_path(""), (std::vector<std::string>{""}));
    EXPECT_EQ(split_key_path("a/"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(split_key_path("/a//b"), (std::vector<std::string>{"", "a", "", "b"}));
}

}  // namespace
}  // namespace corvalo
