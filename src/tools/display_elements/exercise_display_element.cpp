/*
 * Keeps a list of exercise names with their repetition counts and writes it onto the picture, one
 * row per entry, in the order the update gave them.
 */
#include "tools/display_elements/exercise_display_element.hpp"

#include <opencv2/imgproc.hpp>

#include "tools/keyword_arguments.hpp"

namespace corvalo {

namespace {

const KeywordReader& keywords() {
    static const KeywordReader reader(
        "ExerciseDisplayElement.update",
        {{"exericses_repeats_dict", shape::map_of(shape::integer()), std::nullopt}});
    return reader;
}

}  // namespace

void ExerciseDisplayElement::update(const Json& update_args) {
    const Json args = keywords().read(update_args);
    // The list is built aside and moved in at the end, so an exception during conversion leaves
    // the previous one on show.
    std::vector<std::pair<std::string, std::int64_t>> repeats;
    for (const auto& [name, count] : args.at("exericses_repeats_dict").items()) {
        repeats.emplace_back(name, count.get<std::int64_t>());
    }
    _exercise_repeats_dict = std::move(repeats);
}

void ExerciseDisplayElement::update_display(cv::Mat& image) {
    int index = 0;
    for (const auto& [name, count] : _exercise_repeats_dict) {
        // The point is the text's baseline, so the offset of 25 leaves room for the first row's
        // letters above it.
        cv::putText(image, name + ": " + std::to_string(count), cv::Point(10, 30 * index + 25), _font, 0.8,
                    colour("blue"), 2, cv::LINE_8);
        ++index;
    }
}

}  // namespace corvalo
