#pragma once
// JSONEditor: one data file of the data folder, loaded whole at construction and read by key path.

#include <string>
#include <vector>

#include "tools/json_editors/json.hpp"

namespace corvalo {

// Indentation per nesting level written by `save`.
inline constexpr int INDENT_AMOUNT = 4;

// How the document's arrays are converted at load. A fixed sequence stays an ordered array; a set
// becomes an array without repeated elements and may hold only texts, numbers, booleans and null.
enum class IterType { none, fixed_sequence, set };

class JSONEditor {
public:
    // Loads CONFIG_PATH() + file_name. Fails with AssertionFailure naming the file when no entry
    // exists there or the name does not end with ".json"; with ValueError naming the file when it
    // is not valid JSON; with TypeError when a set conversion meets an array or object element.
    explicit JSONEditor(const std::string& file_name, IterType iter_type = IterType::none);
    virtual ~JSONEditor() = default;

    JSONEditor(const JSONEditor&) = delete;
    JSONEditor& operator=(const JSONEditor&) = delete;

    // The whole document, itself.
    Json& get_all_data();

    // The value at a "/"-separated key path, itself. A missing member fails with ConfigPathError
    // (the path followed by " does not exist."); a path through a non-object fails with TypeError.
    Json& get_data(const std::string& path);

    // Replaces the value at the key path; never adds a member and refuses to replace an object.
    void update(const std::string& path, Json value);

    // Writes the document to its file. The old file stays intact unless the new text was written
    // whole.
    void save();

    // The value with its arrays converted at every depth.
    static Json _to_iter(const Json& value, IterType iter_type);

    // Walks the keys from the root (or from current_obj) through objects only and returns the
    // object that holds the last key. A missing member fails with MissingKeyError carrying it.
    Json& _traverse_json(const std::vector<std::string>& keys, Json* current_obj = nullptr);

    const std::string path;
    // The file's name within the data folder, e.g. "events.json".
    const std::string file_name;

protected:
    Json data;
};

// Splits a key path at every "/"; empty names are names too.
std::vector<std::string> split_key_path(const std::string& path);

}  // namespace corvalo
