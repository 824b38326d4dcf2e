#include "gesture_event_handlers/smoother.hpp"

#include <cstdint>

#include "core/errors.hpp"
#include "tools/config.hpp"

namespace corvalo {

Smoother::Smoother(std::size_t smoothing_frames) : _smoothing_frames(smoothing_frames) {
    if (_smoothing_frames < 1) throw ValueError("A smoothing window must hold at least 1 value");
}

double Smoother::smooth(double val) {
    if (_smoothing_buffer.size() == _smoothing_frames) _smoothing_buffer.pop_front();
    _smoothing_buffer.push_back(val);
    double sum = 0;
    for (const double buffered : _smoothing_buffer) sum += buffered;
    return sum / static_cast<double>(_smoothing_buffer.size());
}

std::size_t Smoother::window_from_config(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    if (value.is_number_unsigned() && value.get<std::uint64_t>() >= 1) return value.get<std::size_t>();
    throw ValueError(key_path + " must be a whole number of at least 1, not " + value.dump());
}

}  // namespace corvalo
