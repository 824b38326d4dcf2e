#pragma once
// Button: one key of the in-air keyboard's shown layout, and the two-stage key search over the
// keys' centres.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/json_editors/json.hpp"

namespace corvalo {

// What a click on a key does instead of typing it: an action name and its arguments (an array).
struct KeyAction {
    std::string name;
    Json arguments;
};

class Button {
public:
    // `name` is the key's name in the keyboard file, which tells the keys of a layout apart.
    Button(std::string name, std::string text, int x, int y, int width, int height, Json bg_colour,
           std::optional<KeyAction> action);

    // [x, y] of the top-left corner, and [width, height], in pixels of the camera frame.
    std::pair<int, int> get_position() const { return {x, y}; }
    std::pair<int, int> get_size() const { return {width, height}; }

    const std::string name;
    const std::string text;
    const int x;
    const int y;
    const int width;
    const int height;
    const Json bg_colour;
    const std::optional<KeyAction> action;
};

// Buttons compare by identity: two keys with equal fields are two keys.
using ButtonPtr = std::shared_ptr<const Button>;
using ButtonSet = std::set<ButtonPtr>;

// A point in pixels of the camera frame; a key's centre may lie on a half pixel.
using PixelPosition = std::pair<double, double>;

// The value of the ascending, non-empty `lst` nearest to `num`; halfway goes to the lower one.
double find_closest_value(double num, const std::vector<double>& lst);

// Whether `position` lies inside the button, all four edges included.
bool check_if_inside_button_boundary(const PixelPosition& position, const Button& button);

// The keys of one layout by centre, with the centres sorted for the key search.
struct ButtonIndex {
    // Adds a key; a later key with the same centre replaces the earlier one, keeping its place in
    // the drawing order. Call sort() once all keys are in.
    void add(ButtonPtr button);
    void sort();

    // The key of the column (centre x) nearest in x, then of the centre nearest in y within that
    // column; nullptr when the layout has no keys.
    ButtonPtr find(const PixelPosition& position) const;

    std::map<PixelPosition, ButtonPtr> buttons;
    std::vector<PixelPosition> drawing_order;
    std::vector<double> button_x_coords;
    std::map<double, std::vector<double>> button_y_coords;
};

}  // namespace corvalo
