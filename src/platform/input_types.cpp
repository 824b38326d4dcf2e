/*
 * Gives mouse buttons and key directions the lower-case words used in printed text.
 */
#include "platform/input_types.hpp"

namespace corvalo {

const char* to_string(MouseButton button) { return button == MouseButton::left ? "left" : "right"; }

const char* to_string(KeyDirection direction) { return direction == KeyDirection::down ? "down" : "up"; }

}  // namespace corvalo
