/*
 * Runs the X11 platform against an Xvfb server of its own and observes the result through a
 * separate test client. A test sends input through the platform, then sends a marker key and
 * collects the events the client received up to it, so the comparison covers what the server
 * delivered and not what the platform believes it sent. Further tests cover scan-code input on top
 * of the platform, work areas, emulated touch, windows kept on top, cleanup on closing and the
 * choice of display.
 */
#include "platform/x11/x11_platform.hpp"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

#include "core/errors.hpp"
#include "platform/desktop_platform.hpp"
#include "platform/scan_code_input.hpp"
#include "platform/x11/x11_monitors.hpp"
#include "support/x11_test_client.hpp"
#include "support/xvfb_display.hpp"

namespace corvalo {
namespace {

using testing::X11TestClient;
using testing::XvfbDisplay;

constexpr int screen_width = 1280;
constexpr int screen_height = 800;

// Waits are counted, not slept, so the scan-code tests run at once.
class CountingSleeper : public Sleeper {
public:
    void sleep_for(double) override { ++count; }
    // Atomic because the mixed-thread test calls sleep_for from its worker thread.
    std::atomic<int> count = 0;
};

// The keysym depends on the helper that filled it in: typed_keys takes the modifiers into account,
// so Shift with the "b" key counts as XK_B.
struct KeyEvent {
    int type;
    KeySym keysym;
    bool operator==(const KeyEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const KeyEvent& event) {
    // Xlib returns null for a keysym without a name; the hexadecimal value printed beside the "?"
    // still identifies it.
    const char* name = XKeysymToString(event.keysym);
    return out << (event.type == KeyPress ? "press " : "release ") << (name ? name : "?") << " (0x" << std::hex
               << event.keysym << std::dec << ")";
}

// X11 numbers the left button 1 and the right button 3, and reports wheel notches as clicks of
// button 4 for up and 5 for down.
struct ButtonEvent {
    int type;
    unsigned button;
    bool operator==(const ButtonEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ButtonEvent& event) {
    return out << (event.type == ButtonPress ? "press " : "release ") << event.button;
}

bool is_key(const XEvent& event) { return event.type == KeyPress || event.type == KeyRelease; }
bool is_button(const XEvent& event) { return event.type == ButtonPress || event.type == ButtonRelease; }

// Keeps the order of arrival and drops everything that is not a key event.
std::vector<KeyEvent> typed_keys(const std::vector<XEvent>& events) {
    std::vector<KeyEvent> keys;
    for (const auto& event : events) {
        if (is_key(event)) keys.push_back({event.type, X11TestClient::typed_keysym(event)});
    }
    return keys;
}

std::vector<ButtonEvent> buttons(const std::vector<XEvent>& events) {
    std::vector<ButtonEvent> seen;
    for (const auto& event : events) {
        if (is_button(event)) seen.push_back({event.type, event.xbutton.button});
    }
    return seen;
}

std::function<bool(const XEvent&)> key_released(KeySym keysym) {
    // The keysym is captured by value because the predicate outlives this call.
    return [keysym](const XEvent& event) {
        return event.type == KeyRelease && X11TestClient::plain_keysym(event) == keysym;
    };
}

class X11PlatformTest : public ::testing::Test {
protected:
    // The marker ends a sequence: everything the server delivered before it has arrived.
    std::vector<XEvent> events_through_marker() {
        // F12 is reserved for the marker. A test that sent it as input would end the wait early
        // and lose those events to the filter below.
        platform->virtual_keyboard().send_special_key(SpecialKey::f12, KeyDirection::down);
        platform->virtual_keyboard().send_special_key(SpecialKey::f12, KeyDirection::up);
        auto events = client.events_until(key_released(XK_F12));
        std::erase_if(events, [](const XEvent& event) {
            return is_key(event) && X11TestClient::plain_keysym(event) == XK_F12;
        });
        return events;
    }

    // The order matters: the server must run before the client and the platform connect to it, and
    // reverse destruction closes both before the server stops.
    XvfbDisplay display{screen_width, screen_height};
    X11TestClient client{display.name()};
    std::unique_ptr<Platform> platform = x11::make_x11_platform(display.name().c_str());
};

TEST_F(X11PlatformTest, TheCursorIsSetAndReadBackFromTheServer) {
    platform->pointer().set_cursor_position({123, 456});
    // The client's view proves that the server moved the pointer; the platform's own reading is
    // checked after it.
    EXPECT_EQ(client.pointer_position(), (PixelPoint{123, 456}));
    EXPECT_EQ(platform->pointer().cursor_position(), (PixelPoint{123, 456}));
    platform->scan_code_device().move_cursor({1000, 7});
    EXPECT_EQ(client.pointer_position(), (PixelPoint{1000, 7}));
}

TEST_F(X11PlatformTest, ButtonsAndWheelArriveAsButtonEvents) {
    auto& pointer = platform->pointer();
    pointer.set_cursor_position({300, 200});
    pointer.press_button(MouseButton::left);
    pointer.release_button(MouseButton::left);
    pointer.press_button(MouseButton::right);
    pointer.release_button(MouseButton::right);
    // One notch is 120 units, so 240 gives two clicks of button 4.
    pointer.turn_wheel(240, WheelUse::scroll);
    // The remainder carries over between turns and directions: -60 gives nothing, -90 makes -150,
    // one click of button 5 with -30 left, then 30 brings it to 0 and 100 stays short of a notch.
    pointer.turn_wheel(-60, WheelUse::scroll);
    pointer.turn_wheel(-90, WheelUse::scroll);
    pointer.turn_wheel(30, WheelUse::scroll);
    pointer.turn_wheel(100, WheelUse::scroll);
    const auto events = events_through_marker();
    EXPECT_EQ(buttons(events),
              (std::vector<ButtonEvent>{{ButtonPress, 1}, {ButtonRelease, 1}, {ButtonPress, 3}, {ButtonRelease, 3},
                                        {ButtonPress, 4}, {ButtonRelease, 4}, {ButtonPress, 4}, {ButtonRelease, 4},
                                        {ButtonPress, 5}, {ButtonRelease, 5}}));
    // The clicks, wheel notches included, must happen where the cursor was put.
    for (const auto& event : events) {
        if (is_button(event)) {
            EXPECT_EQ((std::pair{event.xbutton.x_root, event.xbutton.y_root}), (std::pair{300, 200}));
        }
    }
}

TEST_F(X11PlatformTest, ScrollingAndZoomingKeepTheirOwnWheelRemainders) {
    auto& pointer = platform->pointer();
    pointer.set_cursor_position({300, 200});
    pointer.turn_wheel(60, WheelUse::scroll);
    pointer.turn_wheel(60, WheelUse::zoom);  // a shared remainder would complete a notch here
    pointer.turn_wheel(-60, WheelUse::zoom);
    // Scrolling now holds 60 + 60 = 120, one notch, while zooming ended at 60 - 60 = 0, so a
    // single click of button 4 is the whole result.
    pointer.turn_wheel(60, WheelUse::scroll);
    EXPECT_EQ(buttons(events_through_marker()), (std::vector<ButtonEvent>{{ButtonPress, 4}, {ButtonRelease, 4}}));
}

TEST_F(X11PlatformTest, CharactersArriveAsTheirKeysWithShiftOrASpareKey) {
    // X11 writes such Unicode keysyms as 0x1000000 plus the code point, here U+0436.
    constexpr KeySym cyrillic_zhe = 0x1000436;
    auto& keyboard = platform->virtual_keyboard();
    // The selection mixes keys that need no Shift, keys that do, and a last character that has to
    // be put on a spare key first.
    for (const char32_t character : {U'a', U'A', U'7', U'&', U' ', U'\u0436'}) {
        keyboard.send_character(character, KeyDirection::down);
        keyboard.send_character(character, KeyDirection::up);
    }
    const auto events = events_through_marker();
    // Shift goes down before a shifted character and comes up after that character's release, so
    // it does not leak into the next one.
    EXPECT_EQ(typed_keys(events),
              (std::vector<KeyEvent>{{KeyPress, XK_a},           {KeyRelease, XK_a},        {KeyPress, XK_Shift_L},
                                     {KeyPress, XK_A},           {KeyRelease, XK_A},        {KeyRelease, XK_Shift_L},
                                     {KeyPress, XK_7},           {KeyRelease, XK_7},        {KeyPress, XK_Shift_L},
                                     {KeyPress, XK_ampersand},   {KeyRelease, XK_ampersand}, {KeyRelease, XK_Shift_L},
                                     {KeyPress, XK_space},       {KeyRelease, XK_space},    {KeyPress, cyrillic_zhe},
                                     {KeyRelease, cyrillic_zhe}}));
    for (const auto& event : events) {
        if (event.type == KeyPress && X11TestClient::typed_keysym(event) == XK_A) {
            // The state of an X11 key event holds the modifiers in force just before it, so this
            // proves that Shift was already down.
            EXPECT_TRUE(event.xkey.state & ShiftMask);
        }
    }
}

TEST_F(X11PlatformTest, AnUpperCaseLetterLeavesAShiftHeldBeforeItDown) {
    auto& keyboard = platform->virtual_keyboard();
    keyboard.send_special_key(SpecialKey::shift, KeyDirection::down);
    keyboard.send_character(U'A', KeyDirection::down);
    keyboard.send_character(U'A', KeyDirection::up);
    // The platform does not lift a Shift that the caller holds, so this "b" arrives as XK_B, and
    // no extra Shift events surround either letter.
    keyboard.send_character(U'b', KeyDirection::down);
    keyboard.send_character(U'b', KeyDirection::up);
    keyboard.send_special_key(SpecialKey::shift, KeyDirection::up);
    EXPECT_EQ(typed_keys(events_through_marker()),
              (std::vector<KeyEvent>{{KeyPress, XK_Shift_L}, {KeyPress, XK_A}, {KeyRelease, XK_A}, {KeyPress, XK_B},
                                     {KeyRelease, XK_B}, {KeyRelease, XK_Shift_L}}));
}

TEST_F(X11PlatformTest, SpecialKeysArriveAsTheirKeysyms) {
    // F12 is left out because the marker uses it.
    const std::vector<std::pair<SpecialKey, KeySym>> keys = {
        {SpecialKey::esc, XK_Escape},         {SpecialKey::ctrl, XK_Control_L}, {SpecialKey::shift, XK_Shift_L},
        {SpecialKey::alt, XK_Alt_L},          {SpecialKey::windows, XK_Super_L}, {SpecialKey::enter, XK_Return},
        {SpecialKey::backspace, XK_BackSpace}, {SpecialKey::f1, XK_F1},          {SpecialKey::f11, XK_F11},
        {SpecialKey::print_screen, XK_Print}, {SpecialKey::insert, XK_Insert},  {SpecialKey::delete_key, XK_Delete},
        {SpecialKey::home, XK_Home},          {SpecialKey::end, XK_End},        {SpecialKey::page_up, XK_Page_Up},
        {SpecialKey::page_down, XK_Page_Down},
    };
    std::vector<KeyEvent> expected;
    for (const auto& [key, keysym] : keys) {
        platform->virtual_keyboard().send_special_key(key, KeyDirection::down);
        platform->virtual_keyboard().send_special_key(key, KeyDirection::up);
        expected.push_back({KeyPress, keysym});
        expected.push_back({KeyRelease, keysym});
    }
    std::vector<KeyEvent> seen;
    for (const auto& event : events_through_marker()) {
        if (is_key(event)) seen.push_back({event.type, X11TestClient::plain_keysym(event)});
    }
    EXPECT_EQ(seen, expected);
}

class X11ScanCodeTest : public X11PlatformTest {
protected:
    // The middle of the 1280 by 800 screen, away from the top left corner where the fail-safe
    // would refuse to send.
    X11ScanCodeTest() { platform->pointer().set_cursor_position({640, 400}); }

    // Despite the name, the result holds releases as well as presses. It uses plain_keysym, where
    // typed_keys uses typed_keysym.
    std::vector<KeyEvent> pressed_keys() {
        std::vector<KeyEvent> seen;
        for (const auto& event : events_through_marker()) {
            if (is_key(event)) seen.push_back({event.type, X11TestClient::plain_keysym(event)});
        }
        return seen;
    }

    CountingSleeper sleeper;
    // Uses the platform's real devices but the counting sleeper, which must be declared first
    // because it is passed in here.
    ScanCodeInput input{platform->scan_code_device(), platform->pointer(), sleeper};
};

TEST_F(X11ScanCodeTest, KeyNamesArriveAsTheirKeys) {
    const std::vector<std::pair<std::string, KeySym>> keys = {
        {"a", XK_a},           {"esc", XK_Escape},     {"enter", XK_Return},      {"space", XK_space},
        {"f11", XK_F11},       {"shiftright", XK_Shift_R}, {"insert", XK_Insert}, {"del", XK_Delete},
        {"home", XK_Home},     {"pagedown", XK_Page_Down}, {"up", XK_Up},         {"left", XK_Left},
        {"down", XK_Down},     {"right", XK_Right},    {"ctrlright", XK_Control_R}, {"divide", XK_KP_Divide},
        {"printscreen", XK_Print}, {"win", XK_Super_L}, {"pause", XK_Pause},      {"multiply", XK_KP_Multiply},
    };
    std::vector<KeyEvent> expected;
    for (const auto& [name, keysym] : keys) {
        input.key_press(name);
        expected.push_back({KeyPress, keysym});
        expected.push_back({KeyRelease, keysym});
    }
    EXPECT_EQ(pressed_keys(), expected);
    // Each press waits four times: after the down, after the up and twice at the end. The 20 names
    // therefore make 80 waits.
    EXPECT_EQ(sleeper.count, 4 * static_cast<int>(keys.size()));
}

TEST_F(X11ScanCodeTest, NumLockIsReadFromTheIndicatorAndArrowsStayArrows) {
    auto& device = platform->scan_code_device();
    EXPECT_FALSE(device.num_lock_on());
    // Pressing the key toggles the lock in the server, so the next reading must follow without the
    // platform keeping its own state.
    input.key_press("numlock");
    EXPECT_TRUE(device.num_lock_on());
    // With Num Lock on, the input wraps the arrow in 0xE0 codes. X11 has to swallow them, since
    // only the Up key is expected below.
    input.key_press("up");
    input.key_press("numlock");
    EXPECT_FALSE(device.num_lock_on());
    EXPECT_EQ(pressed_keys(), (std::vector<KeyEvent>{{KeyPress, XK_Num_Lock}, {KeyRelease, XK_Num_Lock},
                                                     {KeyPress, XK_Up}, {KeyRelease, XK_Up},
                                                     {KeyPress, XK_Num_Lock}, {KeyRelease, XK_Num_Lock}}));
}

TEST_F(X11ScanCodeTest, ClicksArriveAndTheCornerStopsEverything) {
    platform->pointer().set_cursor_position({400, 300});
    input.click(MouseButton::right);
    platform->pointer().set_cursor_position({0, 0});
    EXPECT_THROW(input.key_press("a"), FailSafeError);
    EXPECT_THROW(input.click(MouseButton::left), FailSafeError);
    // The stop is not permanent: once the cursor leaves the corner, the same input sends again.
    platform->pointer().set_cursor_position({10, 10});
    input.key_press("b");
    const auto events = events_through_marker();
    // The refused left click must leave no trace, so only the right button appears.
    EXPECT_EQ(buttons(events), (std::vector<ButtonEvent>{{ButtonPress, 3}, {ButtonRelease, 3}}));
    EXPECT_EQ(typed_keys(events), (std::vector<KeyEvent>{{KeyPress, XK_b}, {KeyRelease, XK_b}}));
}

TEST_F(X11ScanCodeTest, ScanCodeKeysFromAWorkerThreadMixSafelyWithMainThreadCalls) {
    constexpr int press_count = 300;
    // The worker sends scan codes while the main thread uses the pointer and the virtual keyboard
    // of the same platform, so both threads meet in shared platform state.
    std::thread worker([&] {
        for (int i = 0; i < press_count; ++i) input.key_press("a");
    });
    for (int i = 0; i < press_count; ++i) {
        // The x coordinate runs from 100 to 399, which keeps the cursor off the corner. There
        // key_press would throw, and an exception leaving the worker's function ends the program.
        platform->pointer().set_cursor_position({100 + i, 200});
        EXPECT_EQ(platform->pointer().cursor_position(), (PixelPoint{100 + i, 200}));
        platform->virtual_keyboard().send_character(U'b', KeyDirection::down);
        platform->virtual_keyboard().send_character(U'b', KeyDirection::up);
    }
    // Joining first ensures that the worker's last events precede the marker that pressed_keys
    // sends.
    worker.join();
    std::map<KeySym, int> presses;
    // A release adds 0 but still creates an entry, so a stray key would fail the comparison even
    // if only its release arrived.
    for (const auto& key : pressed_keys()) presses[key.keysym] += key.type == KeyPress;
    EXPECT_EQ(presses, (std::map<KeySym, int>{{XK_a, press_count}, {XK_b, press_count}}));
}

TEST_F(X11PlatformTest, TheScreenIsTheMonitorCutToTheWorkArea) {
    // With no work area published by a window manager, the whole screen counts.
    EXPECT_EQ(platform->monitors().work_areas(), (std::vector<WorkArea>{{0, 0, screen_width, screen_height}}));
    Display* d = client.display();
    // Xlib expects format 32 data as an array of long, even where long has 64 bits, hence the
    // element type.
    const auto set_cardinals = [&](const char* name, std::vector<long> values) {
        XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
        // The platform reads over another connection, so the server must have handled the change
        // before the test goes on.
        XSync(d, False);
    };
    // The property holds x, y, width and height for each desktop. The first desktop, used while no
    // current one is set, ends at 30 + 740 = 770.
    set_cardinals("_NET_WORKAREA", {0, 30, 1280, 740, 50, 0, 1230, 800});
    EXPECT_EQ(platform->monitors().work_areas(), (std::vector<WorkArea>{{0, 30, 1280, 770}}));
    // Desktops count from 0, so this picks the second group: its right edge is 50 + 1230 = 1280.
    set_cardinals("_NET_CURRENT_DESKTOP", {1});
    EXPECT_EQ(platform->monitors().work_areas(), (std::vector<WorkArea>{{50, 0, 1280, 800}}));
}

TEST(CutToWorkAreaTest, KeepsTheOverlapOrTheWholeMonitor) {
    const WorkArea monitor{-1280, 0, 0, 1024};
    // The overlap ends at the nearer edges: right at 0 from the monitor, bottom at 984 from the
    // work area.
    EXPECT_EQ(x11::cut_to_work_area(monitor, {-1280, 0, 1920, 984}), (WorkArea{-1280, 0, 0, 984}));
    EXPECT_EQ(x11::cut_to_work_area(monitor, {-1000, 40, -500, 900}), (WorkArea{-1000, 40, -500, 900}));
    // The area only touches the monitor at x = 0. An overlap without width would leave no usable
    // screen, so the whole monitor is kept.
    EXPECT_EQ(x11::cut_to_work_area(monitor, {0, 0, 1920, 1040}), monitor);
}

TEST_F(X11PlatformTest, TouchContactZeroIsEmulatedWithTheLeftButton) {
    auto& touch = platform->touch_injection();
    EXPECT_TRUE(touch.initialize_touch_injection(10, touch::touch_feedback_default).succeeded);
    const auto contact = [](std::uint32_t id, std::uint32_t flags, PixelPoint at) {
        PointerTouchInfo info;
        info.pointer_id = id;
        info.pointer_flags = flags;
        info.pixel_location = at;
        return info;
    };
    const auto down = touch::pointer_flag_down | touch::pointer_flag_inrange | touch::pointer_flag_incontact;
    const auto update = touch::pointer_flag_update | touch::pointer_flag_inrange | touch::pointer_flag_incontact;
    EXPECT_TRUE(touch.inject_touch_input(std::vector{contact(0, down, {200, 300})}).succeeded);
    EXPECT_EQ(client.pointer_position(), (PixelPoint{200, 300}));
    // Contact 1 comes first in the list but is ignored; the pointer follows contact 0 to (210,
    // 320).
    touch.inject_touch_input(std::vector{contact(1, down, {900, 600}), contact(0, update, {210, 320})});
    EXPECT_EQ(client.pointer_position(), (PixelPoint{210, 320}));
    std::vector<PointerTouchInfo> all_up;
    // Lifts all ten contacts, though only 0 and 1 were put down, and at a place far from the
    // pointer.
    for (std::uint32_t id = 0; id < 10; ++id) all_up.push_back(contact(id, touch::pointer_flag_up, {950, 540}));
    touch.inject_touch_input(all_up);
    // A repeated lift must not send a second button release.
    touch.inject_touch_input(all_up);
    const auto events = events_through_marker();
    EXPECT_EQ(buttons(events), (std::vector<ButtonEvent>{{ButtonPress, 1}, {ButtonRelease, 1}}));
    // A lift releases the button where the pointer is and does not move it to (950, 540).
    EXPECT_EQ(client.pointer_position(), (PixelPoint{210, 320}));
}

TEST_F(X11PlatformTest, WindowOnTopAsksTheWindowManagerOrSetsTheStateOfAnUnmappedWindow) {
    Display* d = client.display();
    const Window view = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 100, 100, 0, 0, 0);
    XStoreName(d, view, "corvalo view");
    XSelectInput(d, view, StructureNotifyMask);
    XMapWindow(d, view);
    // The route taken depends on whether the window is mapped, so the test waits until the server
    // confirms it.
    client.wait_for([&](const XEvent& event) { return event.type == MapNotify && event.xmap.window == view; });
    // This window is never mapped, and its title is set only as _NET_WM_NAME in UTF-8, while the
    // first window has the title from XStoreName. Both kinds must be found.
    const Window hidden = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 100, 100, 0, 0, 0);
    const std::string hidden_title = "corvalo \xC3\xBC";
    XChangeProperty(d, hidden, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(hidden_title.data()),
                    static_cast<int>(hidden_title.size()));
    // Selecting this mask on the root window puts the client in the place of a window manager, so
    // it receives the request sent for the mapped window.
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
    XSync(d, False);
    const Atom wm_state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);

    platform->window_on_top().keep_on_top("corvalo view");
    const auto events = client.events_until([](const XEvent& event) { return event.type == ClientMessage; });
    const XClientMessageEvent& request = events.back().xclient;
    EXPECT_EQ(request.window, view);
    EXPECT_EQ(request.message_type, wm_state);
    // In this request 1 means adding the state, and the next value names the state to add.
    EXPECT_EQ(request.data.l[0], 1);
    EXPECT_EQ(static_cast<Atom>(request.data.l[1]), above);

    platform->window_on_top().keep_on_top(hidden_title);
    // The second call must not add the state again; the property is expected to hold it once.
    platform->window_on_top().keep_on_top(hidden_title);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, hidden, wm_state, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data);
    // Stops the test here if the property is absent, because the next check reads through this
    // pointer.
    ASSERT_NE(data, nullptr);
    // Xlib hands back format 32 items as longs, which have the size of Atom, so the buffer can be
    // read as an array of atoms.
    EXPECT_EQ(std::vector<Atom>(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count),
              std::vector<Atom>{above});
    XFree(data);

    EXPECT_NO_THROW(platform->window_on_top().keep_on_top("no such window"));

    // A window that closes and opens again under the same title is found again.
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
    XDestroyWindow(d, view);
    const Window reopened = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 100, 100, 0, 0, 0);
    XStoreName(d, reopened, "corvalo view");
    XSelectInput(d, reopened, StructureNotifyMask);
    XMapWindow(d, reopened);
    client.wait_for([&](const XEvent& event) { return event.type == MapNotify && event.xmap.window == reopened; });
    // The client must act as window manager again to receive the second request.
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
    XSync(d, False);
    platform->window_on_top().keep_on_top("corvalo view");
    const auto later = client.events_until([](const XEvent& event) { return event.type == ClientMessage; });
    // The reopened window has a new ID, so a window remembered from the first call would be the
    // wrong target.
    EXPECT_EQ(later.back().xclient.window, reopened);
}

TEST_F(X11PlatformTest, KeysAndButtonsStillDownAreReleasedWhenThePlatformCloses) {
    platform->pointer().set_cursor_position({50, 60});
    platform->pointer().press_button(MouseButton::left);
    platform->virtual_keyboard().send_character(U'q', KeyDirection::down);
    // This character occupies the spare key, so closing has a mapping to undo as well as a key to
    // release.
    platform->virtual_keyboard().send_character(U'\u0436', KeyDirection::down);
    platform->scan_code_device().send_scan_code(0x1E, false, KeyDirection::down);
    // Destroying the platform is what must trigger the releases; no up call was made for the three
    // keys and the button.
    platform.reset();
    int key_releases = 0;
    int button_releases = 0;
    // The predicate keeps running totals over the events it is shown, and the wait ends once three
    // keys and one button have come up.
    client.wait_for([&](const XEvent& event) {
        key_releases += event.type == KeyRelease;
        button_releases += event.type == ButtonRelease;
        return key_releases == 3 && button_releases == 1;
    });
    // The key mapping belongs to the server and is shared by its clients, so a leftover entry
    // would outlive the platform. Zero means that no key has this keysym.
    EXPECT_EQ(XKeysymToKeycode(client.display(), 0x1000436), 0) << "the spare key code is still mapped";
}

TEST_F(X11PlatformTest, TheDesktopPlatformUsesTheDisplayOfTheEnvironment) {
    const char* previous = std::getenv("DISPLAY");
    // Copied because the text that getenv points to may change once setenv is called.
    const std::string saved = previous ? previous : "";
    setenv("DISPLAY", display.name().c_str(), 1);
    const auto desktop = make_desktop_platform();
    desktop->pointer().set_cursor_position({77, 88});
    EXPECT_EQ(client.pointer_position(), (PixelPoint{77, 88}));
    unsetenv("DISPLAY");
    try {
        make_desktop_platform();
        ADD_FAILURE() << "made a platform without DISPLAY";
    } catch (const RuntimeError& error) {
        EXPECT_NE(std::string(error.what()).find("DISPLAY is not set"), std::string::npos) << error.what();
    }
    // If DISPLAY was not set at the start, unsetenv above has already restored that state.
    if (previous) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(X11PlatformChoiceTest, AMissingOrUnusableDisplayIsAClearError) {
    // A null name and an empty one both count as no display, and neither falls back to a default.
    EXPECT_THROW(x11::make_x11_platform(nullptr), RuntimeError);
    EXPECT_THROW(x11::make_x11_platform(""), RuntimeError);
    try {
        x11::make_x11_platform(":12345");
        ADD_FAILURE() << "opened :12345";
    } catch (const RuntimeError& error) {
        // The message must quote the name that failed, so the user can see which display was
        // tried.
        EXPECT_STREQ(error.what(), "Cannot open the X display \":12345\"");
    }
}

}  // namespace
}  // namespace corvalo
