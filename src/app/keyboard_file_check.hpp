#pragma once
// The in-air keyboard's file, checked at start-up when a mode needs the keyboard.

#include "tools/json_editors/json.hpp"

namespace corvalo {

// Reads in_air_keyboard.json whole (read_in_air_keyboard_file) when an event that a mode of the
// mode table lists has a trigger served by the handler "InAirKeyboard", so a broken keyboard file
// ends the start-up instead of the run at the switch to that mode or at a click. Entries of either
// table that are malformed are left to their own readers.
void check_keyboard_file_if_used(const Json& mode_table, const Json& event_definitions);

}  // namespace corvalo
