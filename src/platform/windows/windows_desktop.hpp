#pragma once
// DPI awareness (SetProcessDPIAware), the default browser (ShellExecuteW) and the topmost window
// (FindWindowW, SetWindowPos) on Windows.

#include "platform/dpi_awareness.hpp"
#include "platform/web_browser.hpp"
#include "platform/window_on_top.hpp"

namespace corvalo::windows {

class WindowsDpiAwareness : public DpiAwareness {
public:
    void set_process_dpi_aware() override;
};

class WindowsWebBrowser : public WebBrowser {
private:
    // Throws RuntimeError with the system's error code when the shell cannot open the address.
    void launch(const std::string& address) override;
};

class WindowsWindowOnTop : public WindowOnTop {
public:
    void keep_on_top(const std::string& window_name) override;
};

}  // namespace corvalo::windows
