/*
 * Follows each mode's event names to their definitions and triggers, and stops at the first
 * trigger that the keyboard handles. Only then is the keyboard's file read, so a configuration
 * whose modes do not use the keyboard starts without it. A wrongly shaped entry counts as no use,
 * not as an error.
 */
#include "app/keyboard_file_check.hpp"

#include "gesture_event_handlers/in_air_keyboard_file.hpp"

namespace corvalo {
namespace {

constexpr const char* keyboard_handler = "InAirKeyboard";

bool served_by_keyboard(const Json& definition) {
    if (!definition.is_object()) return false;
    const auto triggers = definition.find("triggers");
    if (triggers == definition.end() || !triggers->is_object()) return false;
    for (const auto& handler_and_function : *triggers) {
        // The emptiness test has to come before front(), which is undefined on an empty array.
        // Only the first element, the handler, decides.
        if (handler_and_function.is_array() && !handler_and_function.empty() &&
            handler_and_function.front() == keyboard_handler) {
            return true;
        }
    }
    return false;
}

bool a_mode_uses_the_keyboard(const Json& mode_table, const Json& event_definitions) {
    if (!mode_table.is_object() || !event_definitions.is_object()) return false;
    const auto modes = mode_table.find("modes");
    if (modes == mode_table.end() || !modes->is_object()) return false;
    for (const auto& events : *modes) {
        if (!events.is_array()) continue;
        for (const auto& event : events) {
            if (!event.is_string()) continue;
            const auto definition = event_definitions.find(event.get<std::string>());
            // A listed event without a definition is passed over here.
            if (definition != event_definitions.end() && served_by_keyboard(*definition)) return true;
        }
    }
    return false;
}

}  // namespace

void check_keyboard_file_if_used(const Json& mode_table, const Json& event_definitions) {
    if (a_mode_uses_the_keyboard(mode_table, event_definitions)) read_in_air_keyboard_file();
}

}  // namespace corvalo
