#pragma once
// Opens web addresses in the desktop's default browser.

#include <string>
#include <string_view>

namespace corvalo {

// Whether `address` starts with "http://" or "https://" (the scheme in any letter case).
bool is_openable_web_address(std::string_view address);

class WebBrowser {
public:
    virtual ~WebBrowser() = default;

    // Hands `address`, as written, to the default browser, without a shell, and returns without
    // waiting for the browser. Throws ValueError, naming the address, for any address that
    // `is_openable_web_address` refuses (nothing is started then), and RuntimeError when the
    // browser cannot be started.
    void open_web_address(const std::string& address);

private:
    virtual void launch(const std::string& address) = 0;
};

}  // namespace corvalo
