/*
 * Carries out the desktop requests through direct Windows calls. Failing to open an address raises
 * an error, whereas a missing window is passed over.
 */
#include "platform/windows/windows_desktop.hpp"

#include "core/errors.hpp"
#include "platform/windows/windows_api.hpp"

// After windows.h, which it needs.
#include <shellapi.h>

namespace corvalo::windows {
namespace {

// ShellExecute results above this value mean success.
constexpr INT_PTR last_shell_error = 32;

}  // namespace

void WindowsDpiAwareness::set_process_dpi_aware() { SetProcessDPIAware(); }

void WindowsWebBrowser::launch(const std::string& address) {
    const std::wstring wide_address = to_wide(address);
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", wide_address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // The returned handle is really a status number, so it is compared as an integer; a failing
    // value also selects the message text.
    const INT_PTR code = reinterpret_cast<INT_PTR>(result);
    if (code <= last_shell_error) {
        throw RuntimeError("Could not open the web address \"" + address + "\" in the default browser: " +
                           system_error_text(static_cast<DWORD>(code)));
    }
}

void WindowsWindowOnTop::keep_on_top(const std::string& window_name) {
    // The null class name matches windows of any class, leaving the title as the criterion.
    const HWND window = FindWindowW(nullptr, to_wide(window_name).c_str());
    if (window == nullptr) return;
    // The zero position and size are ignored because of the flags, and the window does not take
    // the focus.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace corvalo::windows
