/*
 * Follows one recognised gesture by keeping a window of its tracker's positions and retesting the
 * newest on each update. A position is stored before it is tested, so the one that ends the
 * gesture is in the history too.
 */
#include "core/gesture.hpp"

#include <algorithm>
#include <utility>

#include "core/errors.hpp"
#include "tools/config.hpp"

namespace corvalo {

Gesture::Gesture(std::string name, PositionChecker position_checker, std::shared_ptr<PositionTracker> tracker,
                 HistoryBound max_pos_q_size, std::shared_ptr<const Clock> clock)
    : _name(std::move(name)),
      _position_checker(std::move(position_checker)),
      _tracker(std::move(tracker)),
      _clock(std::move(clock)),
      _time_started(_clock->seconds()),
      _max_pos_q_size(max_pos_q_size) {
    // With a bound of 0, `update` would pop from an empty deque on its first frame.
    if (_max_pos_q_size && *_max_pos_q_size < 1) {
        throw ValueError("the position history bound of gesture " + _name + " must be at least 1");
    }
}

bool Gesture::update() {
    ++_frames_held;
    // Making room first keeps the size within the bound: at bound 3 with 3 stored, one leaves
    // before one enters.
    if (_max_pos_q_size && _positions.size() >= *_max_pos_q_size) _positions.pop_front();
    _positions.push_back(_tracker->get_current_position());
    return _position_checker(_positions.back().get());
}

std::shared_ptr<const Position> Gesture::get_last_position() const {
    return _positions.empty() ? nullptr : _positions.back();
}

std::vector<std::shared_ptr<const Position>> Gesture::get_last_n_positions(std::size_t n) const {
    const auto count = std::min(n, _positions.size());
    return {_positions.end() - static_cast<std::ptrdiff_t>(count), _positions.end()};
}

double Gesture::get_time_held() const { return _clock->seconds() - _time_started; }

HistoryBound Gesture::history_bound_from_config(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    if (value.is_null()) return std::nullopt;
    // Parsed values such as -1 and 2.0 are not unsigned, so like 0 they reach the error below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() >= 1) return value.get<std::size_t>();
    throw located(ValueError(key_path + " must be null or a whole number of at least 1, not " + value.dump()),
                  ConfigEditor::FILE_NAME, key_path);
}

}  // namespace corvalo
