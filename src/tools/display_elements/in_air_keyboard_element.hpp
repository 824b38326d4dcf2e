#pragma once
// The in-air keyboard: its keys, the hovered and clicked ones in their own colours, and the
// "listening..." badge, blended at 70 percent over the camera picture.

#include <set>
#include <string>
#include <vector>

#include "tools/display_element.hpp"

namespace corvalo {

class InAirKeyboardElement : public DisplayElement {
public:
    // One key as the overlay draws it.
    struct Key {
        std::string name;  // the key's name in `buttons`, which tells keys apart
        std::string text;
        cv::Point position;  // top-left corner
        cv::Size size;
        Colour bg_colour;
    };

    InAirKeyboardElement();

    // Four required keywords:
    // - `buttons`: object, key name -> {"text", "x", "y", "width", "height", "bg_colour"} (text,
    //   integers, three numbers; other members are ignored), drawn in member order;
    // - `hovered_keys`, `clicked_keys`: arrays of key names of `buttons`;
    // - `ask_vona`: boolean, true shows the listening badge.
    void update(const Json& update_args) override;
    // Draws the keys and the badge onto a copy of the frame and blends the copy into the frame:
    // 0.7 x copy + 0.3 x frame.
    void update_display(cv::Mat& image) override;

    // One key onto `overlay`: a filled rectangle and its label at (x + 5, y + 32).
    void draw_button(cv::Mat& overlay, int x, int y, int w, int h, const Colour& bg_colour,
                     const std::string& text, const Colour& text_colour) const;

private:
    std::vector<Key> buttons;
    std::set<std::string> hovered_keys;
    std::set<std::string> clicked_keys;
    bool ask_vona = false;
    int font;
    double font_size = 0.75;
    int font_weight = 2;
    Colour font_colour;
    Colour font_colour_on_hover;
    Colour key_bg_on_hover;
    Colour key_bg_on_click;
};

}  // namespace corvalo
