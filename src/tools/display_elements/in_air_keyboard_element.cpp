/*
 * Paints a keyboard and an optional badge onto a copy of the frame, then blends that copy back so
 * the picture shows through. An update converts the JSON buttons into keys and stores the hovered
 * and clicked names as sets. Drawing looks each key's name up in those sets to choose its colours.
 */
#include "tools/display_elements/in_air_keyboard_element.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "tools/keyword_arguments.hpp"

namespace corvalo {

namespace {

const KeywordReader& keywords() {
    static const KeywordReader reader(
        "InAirKeyboardElement.update",
        {{"buttons",
          shape::map_of(shape::record({{"text", shape::text()},
                                       {"x", shape::integer()},
                                       {"y", shape::integer()},
                                       {"width", shape::integer()},
                                       {"height", shape::integer()},
                                       {"bg_colour", shape::numbers(3)}})),
          std::nullopt},
         {"hovered_keys", shape::sequence_of(shape::text()), std::nullopt},
         {"clicked_keys", shape::sequence_of(shape::text()), std::nullopt},
         {"ask_vona", shape::boolean(), std::nullopt}});
    return reader;
}

int pixel_of(const Json& value) { return to_pixel(value.get<double>()); }

Colour colour_of(const Json& triple) {
    return Colour(triple[0].get<double>(), triple[1].get<double>(), triple[2].get<double>());
}

std::set<std::string> names_of(const Json& names) {
    // A set makes repeated names harmless and gives update_display a quick lookup for each key.
    // Names that match no key have no effect.
    return std::set<std::string>(names.begin(), names.end());
}

}  // namespace

// The base constructor fills the colour table before these initialisers run, which is why colour()
// can be used here. The colours are copied into the members.
InAirKeyboardElement::InAirKeyboardElement()
    : font(cv::FONT_HERSHEY_SIMPLEX),
      font_colour(colour("white")),
      font_colour_on_hover(colour("black")),
      key_bg_on_hover(colour("white")),
      key_bg_on_click(colour("green")) {}

void InAirKeyboardElement::update(const Json& update_args) {
    const Json args = keywords().read(update_args);
    // Keys are collected in a local list, so a failed conversion leaves the keyboard as it was.
    // Their order matters for drawing, as a later key covers an earlier one where they overlap.
    std::vector<Key> keys;
    for (const auto& [name, button] : args.at("buttons").items()) {
        keys.push_back({name, button.at("text").get<std::string>(),
                        cv::Point(pixel_of(button.at("x")), pixel_of(button.at("y"))),
                        cv::Size(pixel_of(button.at("width")), pixel_of(button.at("height"))),
                        colour_of(button.at("bg_colour"))});
    }
    buttons = std::move(keys);
    hovered_keys = names_of(args.at("hovered_keys"));
    clicked_keys = names_of(args.at("clicked_keys"));
    ask_vona = args.at("ask_vona").get<bool>();
}

void InAirKeyboardElement::update_display(cv::Mat& image) {
    // A deep copy is needed: a plain cv::Mat assignment would share the pixels, and the keys would
    // then be painted opaque onto the frame itself.
    cv::Mat overlay = image.clone();
    for (const auto& key : buttons) {
        const auto draw = [&](const Colour& bg_colour, const Colour& text_colour) {
            draw_button(overlay, key.position.x, key.position.y, key.size.width, key.size.height, bg_colour,
                        key.text, text_colour);
        };
        if (hovered_keys.contains(key.name)) {
            draw(key_bg_on_hover, font_colour_on_hover);
            // A click shows only on a key that is also hovered. The filled green button is painted
            // over the hover version, so its label is written again in white.
            if (clicked_keys.contains(key.name)) draw(key_bg_on_click, font_colour);
        } else {
            draw(key.bg_colour, font_colour);
        }
    }
    if (ask_vona) draw_button(overlay, 265, 375, 125, 45, colour("black"), "listening...", font_colour);
    // Pixels that no button touched are equal in both pictures and so keep their value. Where a
    // button put 200 over a frame value of 100, the result is 0.7 x 200 + 0.3 x 100 = 170.
    cv::addWeighted(overlay, 0.7, image, 0.3, 0, image);
}

void InAirKeyboardElement::draw_button(cv::Mat& overlay, int x, int y, int w, int h, const Colour& bg_colour,
                                       const std::string& text, const Colour& text_colour) const {
    // The label offset is fixed and the text is neither measured nor clipped to the key, so a long
    // label runs past the right edge.
    cv::rectangle(overlay, cv::Point(x, y), cv::Point(x + w, y + h), bg_colour, cv::FILLED);
    cv::putText(overlay, text, cv::Point(x + 5, y + 32), font, font_size, text_colour, font_weight, cv::LINE_8);
}

}  // namespace corvalo
