#pragma once
// Touch injection: contact records in the form of Windows' POINTER_TOUCH_INFO, and their sending.

#include <cstdint>
#include <span>
#include <string>

#include "platform/input_types.hpp"

namespace corvalo {

// Windows' published values of the touch-injection constants.
namespace touch {
inline constexpr std::uint32_t pointer_type_pointer = 1;
inline constexpr std::uint32_t pointer_type_touch = 2;
inline constexpr std::uint32_t pointer_type_pen = 3;
inline constexpr std::uint32_t pointer_type_mouse = 4;

inline constexpr std::uint32_t pointer_flag_none = 0x00000000;
inline constexpr std::uint32_t pointer_flag_new = 0x00000001;
inline constexpr std::uint32_t pointer_flag_inrange = 0x00000002;
inline constexpr std::uint32_t pointer_flag_incontact = 0x00000004;
inline constexpr std::uint32_t pointer_flag_firstbutton = 0x00000010;
inline constexpr std::uint32_t pointer_flag_secondbutton = 0x00000020;
inline constexpr std::uint32_t pointer_flag_thirdbutton = 0x00000040;
inline constexpr std::uint32_t pointer_flag_fourthbutton = 0x00000080;
inline constexpr std::uint32_t pointer_flag_fifthbutton = 0x00000100;
inline constexpr std::uint32_t pointer_flag_primary = 0x00002000;
inline constexpr std::uint32_t pointer_flag_confidence = 0x00004000;
inline constexpr std::uint32_t pointer_flag_canceled = 0x00008000;
inline constexpr std::uint32_t pointer_flag_down = 0x00010000;
inline constexpr std::uint32_t pointer_flag_update = 0x00020000;
inline constexpr std::uint32_t pointer_flag_up = 0x00040000;
inline constexpr std::uint32_t pointer_flag_wheel = 0x00080000;
inline constexpr std::uint32_t pointer_flag_hwheel = 0x00100000;
inline constexpr std::uint32_t pointer_flag_capturechanged = 0x00200000;

inline constexpr std::uint32_t touch_flag_none = 0x00000000;

inline constexpr std::uint32_t touch_mask_none = 0x00000000;
inline constexpr std::uint32_t touch_mask_contactarea = 0x00000001;
inline constexpr std::uint32_t touch_mask_orientation = 0x00000002;
inline constexpr std::uint32_t touch_mask_pressure = 0x00000004;
inline constexpr std::uint32_t touch_mask_all = 0x00000007;

inline constexpr std::uint32_t touch_feedback_default = 0x1;
inline constexpr std::uint32_t touch_feedback_indirect = 0x2;
inline constexpr std::uint32_t touch_feedback_none = 0x3;
}  // namespace touch

struct ContactRectangle {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const ContactRectangle&) const = default;
};

// The members of POINTER_TOUCH_INFO (with its POINTER_INFO) that touch injection sets; every
// other member of the Windows record is zero.
struct PointerTouchInfo {
    std::uint32_t pointer_type = touch::pointer_type_touch;
    std::uint32_t pointer_id = 0;
    std::uint32_t pointer_flags = touch::pointer_flag_none;
    PixelPoint pixel_location;
    std::uint32_t touch_flags = touch::touch_flag_none;
    std::uint32_t touch_mask = touch::touch_mask_none;
    ContactRectangle contact;
    std::uint32_t orientation = 0;
    std::uint32_t pressure = 0;
    bool operator==(const PointerTouchInfo&) const = default;
};

// The outcome of a touch-injection call; on failure, the system's text for the error.
struct TouchResult {
    bool succeeded = true;
    std::string error_text;
    bool operator==(const TouchResult&) const = default;
};

class TouchInjection {
public:
    virtual ~TouchInjection() = default;

    // Prepares touch injection for up to `max_count` simultaneous contacts with the feedback mode
    // `feedback_mode` (a touch::touch_feedback_* value).
    virtual TouchResult initialize_touch_injection(std::uint32_t max_count, std::uint32_t feedback_mode) = 0;
    // Injects the contact records in one call, in the given order.
    virtual TouchResult inject_touch_input(std::span<const PointerTouchInfo> contacts) = 0;
};

}  // namespace corvalo
