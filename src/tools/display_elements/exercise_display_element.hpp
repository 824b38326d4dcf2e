#pragma once
// The exercise list: one line "name: count" per exercise at the top left of the picture.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/display_element.hpp"

namespace corvalo {

class ExerciseDisplayElement : public DisplayElement {
public:
    ExerciseDisplayElement() = default;

    // Required keyword `exericses_repeats_dict`: object, exercise name -> repetition count
    // (integer); replaces the list.
    void update(const Json& update_args) override;
    // Line i (from 0) in blue at baseline (10, 30 x i + 25), scale 0.8, thickness 2; nothing for
    // an empty list.
    void update_display(cv::Mat& image) override;

private:
    std::vector<std::pair<std::string, std::int64_t>> _exercise_repeats_dict;
};

}  // namespace corvalo
