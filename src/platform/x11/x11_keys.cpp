/*
 * Turns a keysym into a key code plus an optional Shift, and sends it through XTest while
 * recording what is held. Public methods take the connection's lock once and pass the display to
 * the private helpers, which must not lock again. A keysym that the map cannot type at its first
 * two levels borrows a spare key code, found at construction. The records of held keys, Shift and
 * spares let a release match its press and let the destructor restore the keyboard.
 */
#include "platform/x11/x11_keys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <sstream>

#include "core/errors.hpp"

namespace corvalo::x11 {
namespace {

constexpr int plain_level = 0;
constexpr int shifted_level = 1;

// Makes Xlib's own copy of the keyboard map take in a change of `keycode` made by this client.
void refresh_keyboard_mapping(Display* display, unsigned keycode) {
    XMappingEvent event{};
    event.type = MappingNotify;
    event.display = display;
    event.request = MappingKeyboard;
    event.first_keycode = static_cast<int>(keycode);
    event.count = 1;
    // Xlib caches the map and updates it only when told of a MappingNotify event. A hand-made
    // event does this at once, without an event loop.
    XRefreshKeyboardMapping(&event);
}

// Looks only at the first layout group, number 0.
bool key_types_at_level(Display* display, unsigned keycode, unsigned long keysym, int level) {
    return XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, level) == keysym;
}

}  // namespace

X11Keys::X11Keys(X11Connection& connection) : connection_(connection) {
    connection_.with_display([&](Display* display) {
        int min_keycode = 0;
        int max_keycode = 0;
        XDisplayKeycodes(display, &min_keycode, &max_keycode);
        int keysyms_per_keycode = 0;
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_keycode), max_keycode - min_keycode + 1,
                                          &keysyms_per_keycode);
        // From the top down: the lowest key codes are often special to the server.
        for (int keycode = max_keycode; keycode > min_keycode; --keycode) {
            // The map is one flat array with a fixed number of keysyms per key code. With a
            // minimum of 8 and 7 keysyms each, key code 10 starts at index 14.
            const KeySym* syms = map + (keycode - min_keycode) * keysyms_per_keycode;
            if (std::all_of(syms, syms + keysyms_per_keycode, [](KeySym sym) { return sym == NoSymbol; })) {
                spares_.push_back({static_cast<unsigned>(keycode), NoSymbol, 0});
            }
        }
        XFree(map);
    });
}

X11Keys::~X11Keys() {
    connection_.with_display([&](Display* display) {
        // Keys are released before any spare is unmapped, so a held spare still has its keysym
        // when it goes up. Calling send here would erase from held_ during the loop over it.
        for (const unsigned keycode : held_) XTestFakeKeyEvent(display, keycode, False, CurrentTime);
        for (const auto& spare : spares_) {
            if (spare.keysym == NoSymbol) continue;
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(display, static_cast<int>(spare.keycode), 1, &none, 1);
            refresh_keyboard_mapping(display, spare.keycode);
        }
        // Requests are buffered, so they are pushed out and processed before the connection can
        // close.
        XSync(display, False);
    });
}

void X11Keys::send_keycode(unsigned keycode, KeyDirection direction) {
    connection_.with_display([&](Display* display) {
        send(display, keycode, direction);
        XSync(display, False);
    });
}

void X11Keys::send_keysym(unsigned long keysym, KeyDirection direction) {
    connection_.with_display([&](Display* display) {
        const Stroke stroke = stroke_for(display, keysym);
        const unsigned shift = XKeysymToKeycode(display, XK_Shift_L);
        // Shift goes down with a shifted key unless it is held already, and up with that key.
        if (direction == KeyDirection::down && stroke.shifted && !held_.contains(shift)) {
            send(display, shift, KeyDirection::down);
            // Remembers that this key brought Shift down, so its release lifts Shift, while a
            // Shift pressed by the caller stays down.
            shifted_keys_.insert(stroke.keycode);
        }
        send(display, stroke.keycode, direction);
        if (direction == KeyDirection::up && shifted_keys_.erase(stroke.keycode) > 0) {
            send(display, shift, KeyDirection::up);
        }
        XSync(display, False);
    });
}

X11Keys::Stroke X11Keys::stroke_for(Display* display, unsigned long keysym) {
    // Mapped spares come first: a release then finds the key code its press used, and the use
    // refreshes the spare's age.
    for (auto& spare : spares_) {
        if (spare.keysym != keysym) continue;
        spare.last_used = ++use_count_;
        return {spare.keycode, false};
    }
    const unsigned keycode = XKeysymToKeycode(display, keysym);
    if (keycode != 0) {
        // The key found may carry the keysym at another level or group, so both reachable levels
        // are tested. On a US map XK_a matches the plain level and XK_A the shifted one; a keysym
        // found at neither goes to a spare.
        if (key_types_at_level(display, keycode, keysym, plain_level)) return {keycode, false};
        if (key_types_at_level(display, keycode, keysym, shifted_level)) return {keycode, true};
    }
    return {map_spare(display, keysym), false};
}

unsigned X11Keys::map_spare(Display* display, unsigned long keysym) {
    const auto free_first = [&](const SpareKey& a, const SpareKey& b) {
        const bool a_held = held_.contains(a.keycode);
        const bool b_held = held_.contains(b.keycode);
        // Spares not held win over held ones, then the least recently used wins. Unused spares
        // have last_used 0 and real uses count from 1, so untouched ones go first. A held spare is
        // remapped only when all are held.
        return a_held != b_held ? !a_held : a.last_used < b.last_used;
    };
    const auto spare = std::min_element(spares_.begin(), spares_.end(), free_first);
    if (spare == spares_.end()) {
        std::ostringstream message;
        message << "No spare key code on the X keyboard map to type the keysym 0x" << std::hex << keysym;
        throw RuntimeError(message.str());
    }
    // The same keysym on both levels makes the key type it whether or not Shift is down.
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(display, static_cast<int>(spare->keycode), 2, syms, 1);
    // The server must have taken the new map before Xlib's copy is refreshed and the key is sent.
    XSync(display, False);
    refresh_keyboard_mapping(display, spare->keycode);
    spare->keysym = keysym;
    spare->last_used = ++use_count_;
    return spare->keycode;
}

void X11Keys::send(Display* display, unsigned keycode, KeyDirection direction) {
    const bool pressed = direction == KeyDirection::down;
    XTestFakeKeyEvent(display, keycode, pressed ? True : False, CurrentTime);
    if (pressed) {
        // A set, so a key pressed repeatedly is recorded once and one release clears it.
        held_.insert(keycode);
    } else {
        held_.erase(keycode);
    }
}

}  // namespace corvalo::x11
