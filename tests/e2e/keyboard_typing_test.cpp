// The in-air keyboard types into an X window: scripted fingertips and pinches go through the real
// engine, the keyboard events, the keyboard handler and the X11 back end of a private Xvfb server.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "core/model.hpp"
#include "gesture_event_handlers/handler_fixture.hpp"
#include "gesture_events/click_press_events.hpp"
#include "gesture_events/keyboard_events.hpp"
#include "platform/x11/x11_platform.hpp"
#include "support/fake_recognition.hpp"
#include "support/manual_clock.hpp"
#include "support/x11_test_client.hpp"
#include "support/xvfb_display.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo {
namespace {

using testing::X11TestClient;

constexpr double frame_seconds = 0.1;

// The shipped data folder, in place before the view reads its settings.
struct ShippedData {
    ShippedData() {
        use_data_folder(testing::shipped_data_folder());
        Config::_reset();
    }
};

class KeyboardTyping : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardClickEvent::initialise_class_gestures();
        model.add_module("hand", std::make_shared<Module>(testing::fake_module_kind(scene, {.clock = clock})));
        for (const auto* gesture : {"facing_camera", "index_pinch"}) model.add_gesture("hand", gesture, {{gesture, true}});
        add_keyboard_events();
    }

    // The keyboard mode's two events, bound to the keyboard handler, switched in.
    void add_keyboard_events() {
        const BodypartNames hands = {{"Right", "dom_hand"}, {"Left", "off_hand"}};
        auto pointer = std::make_shared<KeyboardActiveEvent>();
        pointer->set_trigger_functions({{"move", handlers.get_handler_func("InAirKeyboard", "key_selection")},
                                        {"clear", handlers.get_handler_func("InAirKeyboard", "clear")}});
        pointer->set_bodypart_names(hands);
        auto clicks = std::make_shared<KeyboardClickEvent>();
        clicks->set_trigger_functions({{"click", handlers.get_handler_func("InAirKeyboard", "click")},
                                       {"release", handlers.get_handler_func("InAirKeyboard", "release")}});
        clicks->set_bodypart_names(hands);
        model.switch_events({}, {{"keyboard_pointer", pointer}, {"keyboard_click", clicks}});
    }

    void TearDown() override { Config::_reset(); }

    // One frame of the right hand facing the camera with its index tip at the pixel, pinching or not.
    void frame(double x, double y, bool pinch) {
        clock->advance(frame_seconds);
        scene->bodyparts["Right"] = {{"facing_camera", true}, {"index_pinch", pinch}};
        scene->landmarks["Right"]["index_tip"] = {x / 640, y / 480, 0};
        cv::Mat image(480, 640, CV_8UC3, cv::Scalar(0, 0, 0));
        model.process_frame(image);
    }

    // The centre of the key of the shown layout called `name`.
    std::pair<double, double> centre_of(const std::string& name) const {
        const Json& key = view.updates.back().args.at("buttons").at(name);
        return {key.at("x").get<double>() + key.at("width").get<double>() / 2,
                key.at("y").get<double>() + key.at("height").get<double>() / 2};
    }

    // Points at the key of the shown layout called `name`, pinches for three frames and lets go.
    void tap(const std::string& name) {
        const auto [x, y] = centre_of(name);
        frame(x, y, false);
        for (int i = 0; i < 3; ++i) frame(x, y, true);
        frame(x, y, false);
    }

    // What the window received up to the marker key: the typed text and the Shift state of each press.
    std::pair<std::string, std::string> received() {
        platform->virtual_keyboard().send_special_key(SpecialKey::f12, KeyDirection::down);
        platform->virtual_keyboard().send_special_key(SpecialKey::f12, KeyDirection::up);
        const auto events = client.events_until([](const XEvent& event) {
            return event.type == KeyRelease && X11TestClient::plain_keysym(event) == XK_F12;
        });
        std::string text;
        std::string shifted;
        for (auto event : events) {
            if (event.type != KeyPress) continue;
            char typed[8] = {};
            KeySym keysym = NoSymbol;
            if (XLookupString(&event.xkey, typed, sizeof typed - 1, &keysym, nullptr) != 1) continue;
            if (keysym == XK_F12) continue;
            text += typed[0];
            shifted += (event.xkey.state & ShiftMask) ? '^' : '.';
        }
        return {text, shifted};
    }

    ShippedData shipped_data;
    testing::XvfbDisplay display{1280, 800};
    X11TestClient client{display.name()};
    std::unique_ptr<Platform> platform = x11::make_x11_platform(display.name().c_str());
    std::shared_ptr<testing::FakeScene> scene = std::make_shared<testing::FakeScene>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    std::ostringstream diagnostics;
    Model model{diagnostics};
    testing::RecordingView view{480, 640};
    GestureEventHandlers handlers{[](const std::optional<std::string>&) {}, &view,
                                  GestureEventHandlers::standard_handlers(),
                                  HandlerServices{[this]() -> Platform& { return *platform; }, &diagnostics}};
};

TEST_F(KeyboardTyping, FingertipsAndPinchesTypeHelloWorldAndLeaveNoKeyDown) {
    frame(0, 0, false);  // the hand appears: the keyboard is shown
    for (const auto* key : {"caps", "h", "caps", "e", "l", "l", "o", ",", "space", "w", "o", "r", "l", "d", "!"}) {
        tap(key);
    }
    const auto [text, shifted] = received();
    EXPECT_EQ(text, "Hello, world!");
    EXPECT_EQ(shifted, "^...........^");
    char keys[32];
    XQueryKeymap(client.display(), keys);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(keys[i], 0) << "a key is still down in byte " << i;
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(KeyboardTyping, APinchHeldAcrossAModeSwitchDoesNotTypeOnReturn) {
    // Another mode's click event keeps the pinch gesture alive while the keyboard is away.
    auto left_click = std::make_shared<ClickPressEvent>("index_pinch");
    left_click->set_bodypart_names({{"Right", "hand"}});
    model.switch_events({}, {{"left_click", left_click}});
    frame(0, 0, false);
    const auto [x, y] = centre_of("a");
    frame(x, y, false);
    for (int i = 0; i < 3; ++i) frame(x, y, true);  // types "a"
    model.switch_events({"keyboard_pointer", "keyboard_click"}, {});
    for (int i = 0; i < 5; ++i) frame(x, y, true);
    add_keyboard_events();
    for (int i = 0; i < 15; ++i) frame(x, y, true);  // held past the hold time, on "a"
    frame(x, y, false);
    EXPECT_EQ(received().first, "a");
}

}  // namespace
}  // namespace corvalo
