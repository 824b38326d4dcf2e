// The touch handler on the X11 back end, read back from a private X server.

#include <gtest/gtest.h>

#include <sstream>

#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "platform/platform.hpp"
#include "platform/x11/x11_platform.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "tools/config.hpp"
// Xlib's macros last, so they cannot reach the other headers.
#include "support/x11_test_client.hpp"

namespace corvalo {
namespace {

// The handler on the X11 back end, with a window at (300, 200) that reports its button events.
class DesktopTouchOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("config.json", R"({"handlers": {"finger": {"radius": 10}, "mouse": {"sensitivity": 1.0}}})");
        Config::_reset();
        Display* d = client.display();
        target = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 200, 100, 80, 0, 0, 0);
        XSelectInput(d, target, ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
        XMapWindow(d, target);
        client.wait_for([&](const XEvent& event) { return event.type == MapNotify && event.xmap.window == target; });
        platform->pointer().set_cursor_position({345, 230});
    }

    TriggerFunction function(const std::string& name) { return handlers.get_handler_func("DesktopTouch", name); }

    // The button events of the target window up to its first release, each at (45, 30).
    std::vector<std::pair<int, unsigned>> buttons_until_release() {
        const auto events = client.events_until(
            [&](const XEvent& event) { return event.type == ButtonRelease && event.xbutton.window == target; });
        std::vector<std::pair<int, unsigned>> buttons;
        for (const auto& event : events) {
            // Skips other kinds of events, such as those from StructureNotifyMask.
            if (event.type != ButtonPress && event.type != ButtonRelease) continue;
            EXPECT_EQ(event.xbutton.window, target);
            EXPECT_EQ((std::pair{event.xbutton.x, event.xbutton.y}), (std::pair{45, 30}));
            buttons.emplace_back(event.type, event.xbutton.button);
        }
        return buttons;
    }

    // The server comes before the client and the platform that connect to it, and is destroyed
    // after them.
    testing::TemporaryDataFolder folder;
    testing::XvfbDisplay display{1280, 800};
    testing::X11TestClient client{display.name()};
    std::unique_ptr<Platform> platform = x11::make_x11_platform(display.name().c_str());
    std::ostringstream lines;
    GestureEventHandlers handlers{[](const std::optional<std::string>&) {}, nullptr,
                                  GestureEventHandlers::standard_handlers(),
                                  HandlerServices{[this]() -> Platform& { return *platform; }, &lines}};
    // Stays 0 until SetUp creates the window.
    Window target = 0;
};

const std::vector<std::pair<int, unsigned>> press_and_release = {{ButtonPress, Button1}, {ButtonRelease, Button1}};

TEST_F(DesktopTouchOnX11, ATapAtTheCursorClicksTheWindowThere) {
    // The request for the function creates the handler, which writes the initialisation line
    // before the tap writes its own.
    function("tap")({});
    EXPECT_EQ(buttons_until_release(), press_and_release);
    EXPECT_EQ(lines.str(), "Initialized Touch Injection\nTap Succeeded!\n");
    EXPECT_EQ(client.pointer_position(), (PixelPoint{345, 230}));
}

TEST_F(DesktopTouchOnX11, APressHoldsTheButtonUntilTheRelease) {
    const auto release = function("release");
    // If this release sent a button event, reading would stop at it and the list would lack the
    // press.
    release({});
    function("press")({});
    release({});
    EXPECT_EQ(buttons_until_release(), press_and_release) << "the first release had nothing to lift";
    EXPECT_EQ(client.pointer_position(), (PixelPoint{345, 230}));
}

}  // namespace
}  // namespace corvalo
