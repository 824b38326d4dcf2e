/*
 * Holds one lock across the text, newline and flush of a line.
 */
#include "gesture_event_handlers/diagnostic_lines.hpp"

namespace corvalo {

void DiagnosticLines::write(const std::string& line) {
    const std::lock_guard lock(_mutex);
    _out << line << std::endl;
}

}  // namespace corvalo
