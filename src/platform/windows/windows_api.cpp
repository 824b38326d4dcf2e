/*
 * Wraps the Windows calls for text conversion, error messages and input. Both conversions call the
 * system twice, first to learn the size and then to fill a string of that size.
 */
#include "platform/windows/windows_api.hpp"

#include "core/errors.hpp"

namespace corvalo::windows {
namespace {

std::string to_utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace

std::wstring to_wide(const std::string& text) {
    // The system call fails for length 0, so without this an empty text would be reported as
    // invalid UTF-8.
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (size <= 0) throw ValueError("Not valid UTF-8: \"" + text + "\"");
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), size);
    return wide;
}

std::string system_error_text(DWORD error_code) {
    wchar_t* buffer = nullptr;
    // With the allocate flag, Windows stores a new buffer's address through this argument, hence
    // the cast; `LocalFree` must release it. Ignoring inserts leaves placeholders such as %1 in
    // place, as no arguments are supplied.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error_code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return "Windows error " + std::to_string(error_code);
    std::string text = to_utf8(buffer, static_cast<int>(length));
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

void send_input(INPUT input) { SendInput(1, &input, sizeof(INPUT)); }

}  // namespace corvalo::windows
