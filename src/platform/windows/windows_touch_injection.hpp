#pragma once
// Touch injection through user32 (InitializeTouchInjection, InjectTouchInput); a failure carries
// the system's text for the thread's last error, read at once.

#include "platform/touch_injection.hpp"

namespace corvalo::windows {

class WindowsTouchInjection : public TouchInjection {
public:
    TouchResult initialize_touch_injection(std::uint32_t max_count, std::uint32_t feedback_mode) override;
    TouchResult inject_touch_input(std::span<const PointerTouchInfo> contacts) override;
};

}  // namespace corvalo::windows
