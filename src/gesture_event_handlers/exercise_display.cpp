/*
 * Keeps a count per exercise name and sends the whole tally to the view after each change.
 */
#include "gesture_event_handlers/exercise_display.hpp"

#include <utility>

#include "tools/view.hpp"

namespace corvalo {

ExerciseDisplay::ExerciseDisplay(View& view, std::vector<std::string> exercises)
    : _view(view), _exercises(std::move(exercises)) {
    set_exercise_display();
}

void ExerciseDisplay::set_exercise_display() {
    _exercise_repeats_dict = Json::object();
    // A name listed twice is assigned twice and still gives one entry.
    for (const auto& exercise : _exercises) _exercise_repeats_dict[exercise] = 0;
    _send(_exercise_repeats_dict);
}

void ExerciseDisplay::update_exercise_repeats(const std::string& exercise, std::int64_t repeats) {
    _exercise_repeats_dict[exercise] = repeats;
    _send(_exercise_repeats_dict);
}

// The stored counts stay, so after squating 3 and a clear, an update of walking to 1 sends both.
void ExerciseDisplay::clear_exericse_display() { _send(Json::object()); }

void ExerciseDisplay::_send(const Json& tally) {
    _view.update_display_element("exercise_display_element", Json{{"exericses_repeats_dict", tally}});
}

}  // namespace corvalo
