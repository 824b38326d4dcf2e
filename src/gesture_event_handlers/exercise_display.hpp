#pragma once
// ExerciseDisplay: the tally of exercise repetitions, sent whole to the overlay
// "exercise_display_element" at every change.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/json_editors/json.hpp"

namespace corvalo {

class View;

class ExerciseDisplay {
public:
    // Keeps the view (not owned) and shows every listed exercise at 0 at once.
    ExerciseDisplay(View& view, std::vector<std::string> exercises);

    // Every listed exercise back at 0, each name once, in list order (other names are dropped);
    // the tally is sent.
    void set_exercise_display();
    // The exercise's count becomes `repeats` (a new name joins at the end); the tally is sent.
    void update_exercise_repeats(const std::string& exercise, std::int64_t repeats);
    // Sends an empty tally; the counts are kept.
    void clear_exericse_display();

private:
    void _send(const Json& tally);

    View& _view;
    const std::vector<std::string> _exercises;
    Json _exercise_repeats_dict;  // exercise name -> count, in insertion order
};

}  // namespace corvalo
