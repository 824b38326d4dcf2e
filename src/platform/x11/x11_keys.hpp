#pragma once
// Key presses through XTest, by key code or by keysym, shared by the keyboards of the X11 back end.
//
// A keysym goes out on the key that types it: with Shift held around it when it sits on the
// shifted level (a Shift already held is left alone), and through a spare key code mapped to it for the moment when no key of the
// current map types it (the mapping stays until the spare is needed for another keysym). Keys still
// held when the object goes are released and the spare key codes unmapped.

#include <cstdint>
#include <set>
#include <vector>

#include "platform/input_types.hpp"
#include "platform/x11/x11_connection.hpp"

namespace corvalo::x11 {

class X11Keys {
public:
    // Finds the key codes without any keysym. Needs the connection to outlive this object.
    explicit X11Keys(X11Connection& connection);
    ~X11Keys();
    X11Keys(const X11Keys&) = delete;
    X11Keys& operator=(const X11Keys&) = delete;

    void send_keycode(unsigned keycode, KeyDirection direction);
    // Throws RuntimeError when the keysym needs a spare key code and the keyboard map has none.
    void send_keysym(unsigned long keysym, KeyDirection direction);

private:
    struct SpareKey {
        unsigned keycode = 0;
        unsigned long keysym = 0;
        std::uint64_t last_used = 0;
    };
    struct Stroke {
        unsigned keycode = 0;
        bool shifted = false;
    };

    Stroke stroke_for(Display* display, unsigned long keysym);
    unsigned map_spare(Display* display, unsigned long keysym);
    void send(Display* display, unsigned keycode, KeyDirection direction);

    X11Connection& connection_;
    std::vector<SpareKey> spares_;
    std::set<unsigned> held_;
    std::set<unsigned> shifted_keys_;
    std::uint64_t use_count_ = 0;
};

}  // namespace corvalo::x11
