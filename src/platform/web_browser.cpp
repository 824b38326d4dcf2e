/*
 * Lets an address through to the platform's launcher after matching its scheme against a short
 * list; a refused address throws before the launcher is called.
 */
#include "platform/web_browser.hpp"

#include <array>
#include <cctype>

#include "core/errors.hpp"

namespace corvalo {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Lower-cases `text` alone, so `prefix` must already be lower case. The cast matters
        // because `std::tolower` is undefined for negative `char` values.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool is_openable_web_address(std::string_view address) {
    constexpr std::array<std::string_view, 2> schemes{"http://", "https://"};
    for (const auto scheme : schemes) {
        if (starts_with_ignoring_case(address, scheme)) return true;
    }
    return false;
}

void WebBrowser::open_web_address(const std::string& address) {
    if (!is_openable_web_address(address)) {
        throw ValueError("Refused to open a web address that is not http:// or https://: \"" + address + "\"");
    }
    launch(address);
}

}  // namespace corvalo
