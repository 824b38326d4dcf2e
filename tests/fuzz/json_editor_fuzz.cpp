// Build: CXX=clang++-16 cmake -S . -B build-fuzz -DCORVALO_FUZZ=ON && cmake --build build-fuzz
// Run:   build-fuzz/json_editor_fuzz -max_total_time=60 CORPUS_FOLDER

// Feeds arbitrary documents and key paths to the JSON editors. Input: one byte choosing the array
// conversion, then key paths separated by '\n' up to a '\0', then the document's bytes.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/json_editors/config_editor.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/json_editors/json_editor.hpp"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("corvalo-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        corvalo::use_data_folder(p);
        return p;
    }();
    return path;
}

void write(const std::string& name, const std::string& text) {
    std::ofstream(folder() / name, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

template <typename Action>
void expecting_errors(Action action) {
    try {
        action();
    } catch (const std::runtime_error&) {
        // Every error of the editors is one of the system's kinds; anything else escapes.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    const auto iter_type = static_cast<corvalo::IterType>(bytes[0] % 3);
    const std::size_t split = input.find('\0');
    const auto paths = split_lines(split == std::string::npos ? std::string() : input.substr(0, split));
    const std::string document = split == std::string::npos ? input : input.substr(split + 1);

    write("doc.json", document);
    expecting_errors([&] {
        corvalo::JSONEditor editor("doc.json", iter_type);
        for (const auto& path : paths) {
            expecting_errors([&] { editor.get_data(path); });
            expecting_errors([&] { editor.update(path, corvalo::Json::parse("[1, {\"a\": 2.5}]")); });
        }
        expecting_errors([&] { editor.save(); });
    });
    write("config.json", document);
    expecting_errors([&] {
        corvalo::ConfigEditor editor;
        expecting_errors([&] { editor.get_activated_gesture_names("extremity_triggers"); });
        expecting_errors([&] { editor.get_activated_gestures("exercises"); });
    });
    return 0;
}
