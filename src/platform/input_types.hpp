#pragma once
// Small value types shared by the desktop input interfaces.

namespace corvalo {

// A point of the desktop in physical pixels: x to the right, y downwards.
struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

enum class MouseButton { left, right };

enum class KeyDirection { down, up };

const char* to_string(MouseButton button);
const char* to_string(KeyDirection direction);

}  // namespace corvalo
