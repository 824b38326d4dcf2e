#pragma once
// The Windows headers as the Windows back end includes them, and the text conversions it needs.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace corvalo::windows {

// UTF-16 of a UTF-8 text; throws ValueError, naming the text, when it is not valid UTF-8.
std::wstring to_wide(const std::string& text);

// The system's message text for a Windows error code, without the trailing line end; "Windows
// error N" for a code without a message.
std::string system_error_text(DWORD error_code);

// Sends one input; the result is not looked at, as no caller acts on it.
void send_input(INPUT input);

}  // namespace corvalo::windows
