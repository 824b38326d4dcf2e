/*
 * Loads a JSON file into memory, hands out references into it and writes it back on request. The
 * constructor checks the path, parses the text and converts arrays if asked. Lookups split the key
 * path, walk to the object holding the last key and then take that member. Edits stay in memory
 * until `save` encodes the document and swaps it in for the old file.
 */
#include "tools/json_editors/json_editor.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/json_editors/json_encoder.hpp"

namespace corvalo {
namespace {

bool ends_with(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // This catches a file that could not be opened. An empty file passes here and is refused later
    // by the parser.
    if (!file.good() && !file.eof()) throw RuntimeError("Cannot read the data file " + path);
    return text.str();
}

Json parse_document(const std::string& path) {
    const std::string text = read_whole_file(path);
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        // Syntax errors, and numbers too large for a real.
        throw ValueError(path + " is not valid JSON: " + error.what());
    }
}

// Staying in the target's folder lets the rename work within one file system. The counter keeps
// names apart within the process: "events.json.tmp0", then "events.json.tmp1".
std::string temporary_path_beside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(counter++);
}

void write_replacing(const std::string& path, const std::string& text) {
    const std::string temporary = temporary_path_beside(path);
    {
        // The inner block closes the stream before the rename, which Windows may refuse for an
        // open file.
        std::ofstream file(temporary, std::ios::trunc);
        file << text;
        // Pushes buffered text out now, so that a write error shows in the test below and not
        // unnoticed at closing.
        file.flush();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw RuntimeError("Cannot write the data file " + path);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw RuntimeError("Cannot replace the data file " + path + ": " + error.message());
    }
}

}  // namespace

// Returns at least one key, so callers may use `back()` freely. "a/b" gives "a" and "b", "a/"
// gives "a" and an empty name, and an empty path gives one empty name.
std::vector<std::string> split_key_path(const std::string& path) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            keys.push_back(path.substr(start));
            return keys;
        }
        keys.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

// The full path is fixed here, so a later `use_data_folder` does not move an editor that already
// exists.
JSONEditor::JSONEditor(const std::string& file_name, IterType iter_type)
    : path(CONFIG_PATH() + file_name), file_name(file_name) {
    std::error_code error;
    // With an error code, `exists` answers false where it would otherwise throw, so a path that
    // cannot be examined is reported the same way.
    if (!std::filesystem::exists(path, error) || !ends_with(path, ".json")) {
        throw AssertionFailure("The data file " + path + " is missing or its name does not end with \".json\"");
    }
    located_in(file_name, "", [&] {
        data = parse_document(path);
        if (iter_type != IterType::none) data = _to_iter(data, iter_type);
    });
}

Json JSONEditor::_to_iter(const Json& value, IterType iter_type) {
    if (value.is_object()) {
        Json converted = Json::object();
        for (const auto& [name, member] : value.items()) converted[name] = _to_iter(member, iter_type);
        return converted;
    }
    if (!value.is_array()) return value;
    Json converted = Json::array();
    for (const auto& element : value) {
        if (iter_type == IterType::set) {
            // A set refuses nested arrays and objects, so this branch needs no recursion.
            if (element.is_structured()) {
                throw TypeError(std::string("unhashable type: '") + (element.is_array() ? "list" : "dict") + "'");
            }
            bool present = false;
            // Keeps the first of equal elements, in file order. Integers and reals compare by
            // value, so [1, 1.0, 2] becomes [1, 2].
            for (const auto& kept : converted) present = present || kept == element;
            if (!present) converted.push_back(element);
        } else {
            converted.push_back(_to_iter(element, iter_type));
        }
    }
    return converted;
}

Json& JSONEditor::_traverse_json(const std::vector<std::string>& keys, Json* current_obj) {
    Json* current = current_obj ? current_obj : &data;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!current->is_object()) {
            throw TypeError("Cannot look up '" + keys[i] + "' in a JSON " + current->type_name() + ", only in an object");
        }
        auto member = current->find(keys[i]);
        if (member == current->end()) throw MissingKeyError(keys[i]);
        // Stops before stepping into the last member, so the caller gets its holder. For "a/b" in
        // {"a": {"b": 5}} the result is the object under "a", not 5.
        if (i + 1 == keys.size()) break;
        current = &*member;
    }
    return *current;
}

Json& JSONEditor::get_all_data() { return data; }

Json& JSONEditor::get_data(const std::string& key_path) {
    const auto keys = split_key_path(key_path);
    try {
        // The walk has already proved that the last key exists, so `at` finds it.
        return _traverse_json(keys).at(keys.back());
    } catch (const MissingKeyError&) {
        throw located(ConfigPathError(key_path + " does not exist."), file_name);
    } catch (Error& error) {
        error.locate(file_name, key_path);
        // Rethrows the same object, so its concrete type survives with the location added.
        throw;
    }
}

void JSONEditor::update(const std::string& key_path, Json value) {
    // A missing path fails in this lookup, which is why an update cannot add a member.
    Json& member = get_data(key_path);
    if (member.is_object()) {
        throw AssertionFailure("Cannot update " + key_path +
                               " as it is a JSONobject, not an attribute to change anentire JSON object, you need to "
                               "do it manually");
    }
    member = std::move(value);
}

// Encoding finishes before any file is touched, so a value that cannot be encoded leaves the disk
// unchanged. Repeats dropped by a set conversion are absent from the saved file too.
void JSONEditor::save() { write_replacing(path, JSONEncoder::encode(data, INDENT_AMOUNT)); }

}  // namespace corvalo
