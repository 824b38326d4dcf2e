#pragma once
// Opens web addresses with xdg-open, started directly with an argument vector (no shell); the
// program is reaped in the background.

#include <string>

#include "platform/web_browser.hpp"

namespace corvalo::x11 {

class XdgOpenBrowser : public WebBrowser {
public:
    // `opener` is the program run as `opener ADDRESS`, looked up on PATH when it has no slash.
    explicit XdgOpenBrowser(std::string opener = "xdg-open") : opener_(std::move(opener)) {}

private:
    void launch(const std::string& address) override;
    std::string opener_;
};

}  // namespace corvalo::x11
