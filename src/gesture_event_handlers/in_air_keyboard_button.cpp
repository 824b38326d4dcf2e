/*
 * Finds the key nearest to a point by comparing key centres, first across columns and then within
 * the chosen column. The index is filled with add, then sorted once, and only then searched, since
 * the binary search needs ascending values.
 */
#include "gesture_event_handlers/in_air_keyboard_button.hpp"

#include <algorithm>

namespace corvalo {

Button::Button(std::string name, std::string text, int x, int y, int width, int height, Json bg_colour,
               std::optional<KeyAction> action)
    : name(std::move(name)),
      text(std::move(text)),
      x(x),
      y(y),
      width(width),
      height(height),
      bg_colour(std::move(bg_colour)),
      action(std::move(action)) {}

// For 10 and 20, the value 15 gives 10 and 16 gives 20; values beyond either end give that end.
double find_closest_value(double num, const std::vector<double>& lst) {
    const auto index = std::lower_bound(lst.begin(), lst.end(), num);
    if (index == lst.begin()) return lst.front();
    if (index == lst.end()) return lst.back();
    const double prev = *(index - 1);
    const double next = *index;
    return num - prev <= next - num ? prev : next;
}

bool check_if_inside_button_boundary(const PixelPosition& position, const Button& button) {
    const auto [x, y] = position;
    return button.x <= x && x <= button.x + button.width && button.y <= y && y <= button.y + button.height;
}

// Dividing by 2.0 keeps half pixels: x 10 with width 25 has its centre at 22.5. Keys share a
// column only if their centre x is exactly equal.
void ButtonIndex::add(ButtonPtr button) {
    const PixelPosition centre{button->x + button->width / 2.0, button->y + button->height / 2.0};
    if (!buttons.contains(centre)) drawing_order.push_back(centre);
    buttons[centre] = std::move(button);
    button_x_coords.push_back(centre.first);
    button_y_coords[centre.first].push_back(centre.second);
}

void ButtonIndex::sort() {
    std::ranges::sort(button_x_coords);
    for (auto& [centre_x, centre_ys] : button_y_coords) std::ranges::sort(centre_ys);
}

ButtonPtr ButtonIndex::find(const PixelPosition& position) const {
    // find_closest_value reads the front of the list, so an empty index must return before it.
    if (button_x_coords.empty()) return nullptr;
    const double closest_x = find_closest_value(position.first, button_x_coords);
    const double closest_y = find_closest_value(position.second, button_y_coords.at(closest_x));
    const auto found = buttons.find({closest_x, closest_y});
    return found == buttons.end() ? nullptr : found->second;
}

}  // namespace corvalo
