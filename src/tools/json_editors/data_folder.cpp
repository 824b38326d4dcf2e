/*
 * Locates the data files: a folder set through `use_data_folder` wins, otherwise it is `data`
 * beside the executable. Both routes pass through `with_separator`, so a caller can append a bare
 * file name to the result. The override is tested before the default is formed, so a test that
 * sets it first needs no lookup of the executable.
 */
#include "tools/json_editors/data_folder.hpp"

#include <optional>

#include "core/errors.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvalo {
namespace {

std::string with_separator(const std::filesystem::path& folder) {
    std::string text = folder.string();
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    if (text.empty() || text.back() != separator) text += separator;
    return text;
}

std::optional<std::string>& override_path() {
    static std::optional<std::string> path;
    return path;
}

}  // namespace

std::filesystem::path executable_folder() {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer size means the path was cut off, so it counts as a failure like
    // zero.
    if (length == 0 || length >= buffer.size()) throw RuntimeError("Cannot find the program's own location");
    buffer.resize(length);
    return std::filesystem::weakly_canonical(std::filesystem::path(buffer)).parent_path();
#else
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw RuntimeError("Cannot find the program's own location: " + error.message());
    return exe.parent_path();
#endif
}

const std::string& CONFIG_PATH() {
    if (override_path()) return *override_path();
    static const std::string path = with_separator(executable_folder() / "data");
    return path;
}

void use_data_folder(const std::filesystem::path& folder) { override_path() = with_separator(folder); }

}  // namespace corvalo
