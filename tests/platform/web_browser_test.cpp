/*
 * Checks which addresses may be opened and how they reach the opener program. The address rule is
 * tested on the recording platform; the launching is tested with a small script that writes down
 * its arguments. Since the opener runs as its own process, the tests look for its output file
 * instead of a return value.
 */
#include "platform/web_browser.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/errors.hpp"
#include "platform/recording/recording_platform.hpp"
#include "platform/x11/xdg_open_browser.hpp"

namespace corvalo {
namespace {

using recording::WebAddressOpened;

TEST(WebBrowserTest, OpensOnlyHttpAndHttpsAddressesAsWritten) {
    recording::RecordingPlatform platform;
    // The scheme is matched without regard to case, and the rest of the address is neither checked
    // nor rewritten.
    const std::vector<std::string> accepted = {"http://example.com", "https://example.com/a b?c=1&d=$(x)",
                                               "HTTPS://EXAMPLE.COM", "Http://x"};
    // The address must begin with the full scheme and both slashes, so a leading space or dash, a
    // single slash or a longer scheme name is refused.
    const std::vector<std::string> refused = {"",           "example.com",     "file:///etc/passwd",
                                              "ftp://host", "javascript:alert(1)", " https://example.com",
                                              "https:/x",   "httpx://host",    "-https://example.com",
                                              "mailto:a@b"};
    for (const auto& address : accepted) EXPECT_NO_THROW(platform.web_browser().open_web_address(address));
    for (const auto& address : refused) {
        EXPECT_THROW(platform.web_browser().open_web_address(address), ValueError) << address;
    }
    std::vector<WebAddressOpened> expected;
    for (const auto& address : accepted) expected.push_back({address});
    EXPECT_EQ(platform.calls_of<WebAddressOpened>(), expected);
}

class XdgOpenBrowserTest : public ::testing::Test {
protected:
    XdgOpenBrowserTest() {
        std::filesystem::create_directories(folder);
        // The script writes the number of its arguments and then each one on its own line, into a
        // file named after itself.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.arguments\"\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }
    ~XdgOpenBrowserTest() override { std::filesystem::remove_all(folder); }

    // What the opener was given, once it has written it.
    std::string arguments() const {
        const auto written = opener.string() + ".arguments";
        // Waits at most 500 times 10 ms, five seconds. If no file appears, the result is empty
        // text and the comparison fails.
        for (int i = 0; i < 500 && !std::filesystem::exists(written); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(written);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The process ID keeps test processes that run at the same time out of each other's folder.
    // This member must precede opener, which is built from it.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvalo-opener-" + std::to_string(::getpid()));
    const std::filesystem::path opener = folder / "opener";
};

TEST_F(XdgOpenBrowserTest, HandsTheAddressToTheOpenerAsOneArgumentWithoutAShell) {
    const std::string marker = (folder / "shell-ran").string();
    // A shell would run the touch commands in this text and create the marker. Passed directly,
    // the text arrives unchanged as one argument.
    const std::string address = "https://example.com/?q=$(touch " + marker + ")&r=`touch " + marker + "`;touch " +
                                marker + " 'x\"";
    x11::XdgOpenBrowser browser(opener.string());
    browser.open_web_address(address);
    EXPECT_EQ(arguments(), "1\n" + address + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(XdgOpenBrowserTest, ARefusedAddressStartsNothing) {
    x11::XdgOpenBrowser browser(opener.string());
    EXPECT_THROW(browser.open_web_address("file:///etc/passwd"), ValueError);
    // An opener started by mistake would need a moment to write its file, so checking at once
    // could miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(opener.string() + ".arguments"));
}

TEST_F(XdgOpenBrowserTest, AMissingOpenerIsAClearError) {
    // Constructing with a missing program is no error; the failure shows when an address is
    // opened.
    x11::XdgOpenBrowser browser((folder / "no-such-opener").string());
    try {
        browser.open_web_address("https://example.com");
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_NE(std::string(error.what()).find("no-such-opener"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace corvalo
