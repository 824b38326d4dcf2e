// The shipped in-air keyboard: every layout fits the camera picture, and every key can be pointed at.

#include <gtest/gtest.h>

#include "gesture_event_handlers/handler_fixture.hpp"
#include "gesture_event_handlers/in_air_keyboard.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/json_editors/in_air_keyboard_editor.hpp"

namespace corvalo {
namespace {

// The comparisons are strict, so keys that only share an edge do not overlap: with x 0 and width
// 40 beside x 40, the test 40 < 40 fails.
bool overlap(const Button& a, const Button& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(ShippedKeyboard, EveryLayoutFitsThePictureWithoutOverlapsAndEveryKeyIsFoundAtItsCentre) {
    use_data_folder(testing::shipped_data_folder());
    Config::_reset();
    recording::RecordingPlatform platform;
    std::ostringstream diagnostics;
    // Height comes first here, so x is checked against 640 and y against 480 below.
    testing::RecordingView view(480, 640);
    InAirKeyboard keyboard(view, std::make_shared<Keyboard>(platform, diagnostics), platform.web_browser(),
                           diagnostics);
    const Json layouts = InAirKeyboardEditor().get_data("layouts");
    EXPECT_GE(layouts.size(), 2u);
    for (const auto& [layout, names] : layouts.items()) {
        SCOPED_TRACE(layout);
        keyboard.switch_keyboard_layout(layout);
        const auto& buttons = keyboard.keys().buttons;
        // The buttons are looked up by centre, so keys with equal centres would leave fewer
        // entries than the layout has names.
        EXPECT_EQ(buttons.size(), names.size()) << "two keys share a centre";
        for (const auto& [centre, button] : buttons) {
            // The far edges may touch the border: x 600 with width 40 gives 640 and passes.
            EXPECT_TRUE(button->x >= 0 && button->y >= 0 && button->x + button->width <= 640 &&
                        button->y + button->height <= 480)
                << button->name;
            EXPECT_EQ(keyboard.keys().find(centre), button) << button->name;
            for (const auto& [other_centre, other] : buttons) {
                // Compares pointers, since a key would overlap itself; each pair is checked in
                // both orders.
                if (other != button) {
                    EXPECT_FALSE(overlap(*button, *other)) << button->name << " " << other->name;
                }
            }
        }
    }
    Config::_reset();
}

}  // namespace
}  // namespace corvalo
