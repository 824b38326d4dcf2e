/*
 * Averages a stream of values over a bounded queue that drops its oldest entry when full.
 */
#include "gesture_event_handlers/smoother.hpp"

#include "core/errors.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {

Smoother::Smoother(std::size_t smoothing_frames) : _smoothing_frames(smoothing_frames) {
    // A window of 0 would make the first smooth call pop from an empty queue.
    if (_smoothing_frames < 1) throw ValueError("A smoothing window must hold at least 1 value");
}

double Smoother::smooth(double val) {
    if (_smoothing_buffer.size() == _smoothing_frames) _smoothing_buffer.pop_front();
    _smoothing_buffer.push_back(val);
    double sum = 0;
    for (const double buffered : _smoothing_buffer) sum += buffered;
    // Divides by the number of values held, so a partly filled window is not pulled toward zero.
    return sum / static_cast<double>(_smoothing_buffer.size());
}

std::size_t Smoother::window_from_config(const std::string& key_path) {
    return config_whole_number<std::size_t>(key_path, 1);
}

}  // namespace corvalo
