#pragma once
// X11 has no touch injection: contact 0 is emulated with the left button (down moves there and
// presses, update moves, up releases), every other contact is ignored. Calls always succeed. A
// contact still down when the object goes is released.

#include "platform/touch_injection.hpp"
#include "platform/x11/x11_connection.hpp"

namespace corvalo::x11 {

class X11TouchInjection : public TouchInjection {
public:
    explicit X11TouchInjection(X11Connection& connection) : connection_(connection) {}
    ~X11TouchInjection() override;
    X11TouchInjection(const X11TouchInjection&) = delete;
    X11TouchInjection& operator=(const X11TouchInjection&) = delete;

    TouchResult initialize_touch_injection(std::uint32_t max_count, std::uint32_t feedback_mode) override;
    TouchResult inject_touch_input(std::span<const PointerTouchInfo> contacts) override;

private:
    X11Connection& connection_;
    bool contact_down_ = false;
};

}  // namespace corvalo::x11
