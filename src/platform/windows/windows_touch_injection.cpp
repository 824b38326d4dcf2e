/*
 * Translates the platform's touch contacts into Windows records and injects them, turning each
 * call's outcome into a TouchResult. Initialisation has to succeed before the first injection.
 * Flags, masks and the pointer type pass through by number, so callers must supply the values
 * Windows defines.
 */
#include "platform/windows/windows_touch_injection.hpp"

#include <vector>

#include "platform/windows/windows_api.hpp"

namespace corvalo::windows {
namespace {

POINTER_TOUCH_INFO to_windows(const PointerTouchInfo& contact) {
    // Zeroing first matters because fields not copied below, such as the time stamp and history
    // count, would otherwise hold garbage.
    POINTER_TOUCH_INFO info{};
    info.pointerInfo.pointerType = static_cast<POINTER_INPUT_TYPE>(contact.pointer_type);
    info.pointerInfo.pointerId = contact.pointer_id;
    info.pointerInfo.pointerFlags = contact.pointer_flags;
    info.pointerInfo.ptPixelLocation.x = contact.pixel_location.x;
    info.pointerInfo.ptPixelLocation.y = contact.pixel_location.y;
    info.touchFlags = contact.touch_flags;
    info.touchMask = contact.touch_mask;
    info.rcContact.left = contact.contact.left;
    info.rcContact.top = contact.contact.top;
    info.rcContact.right = contact.contact.right;
    info.rcContact.bottom = contact.contact.bottom;
    info.orientation = contact.orientation;
    info.pressure = contact.pressure;
    return info;
}

TouchResult result_of(BOOL succeeded) {
    if (succeeded) return {};
    // The error code is per thread and later system calls may overwrite it, so nothing may come
    // between the injecting call and this read.
    return {false, system_error_text(GetLastError())};
}

}  // namespace

TouchResult WindowsTouchInjection::initialize_touch_injection(std::uint32_t max_count, std::uint32_t feedback_mode) {
    return result_of(InitializeTouchInjection(max_count, feedback_mode));
}

TouchResult WindowsTouchInjection::inject_touch_input(std::span<const PointerTouchInfo> contacts) {
    std::vector<POINTER_TOUCH_INFO> records;
    records.reserve(contacts.size());
    for (const auto& contact : contacts) records.push_back(to_windows(contact));
    // All contacts go in one call, so fingers that move together form a single frame.
    return result_of(InjectTouchInput(static_cast<UINT32>(records.size()), records.data()));
}

}  // namespace corvalo::windows
