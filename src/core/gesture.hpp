#pragma once
// Gesture: one live recognised gesture bound to a tracker, with its position history.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/position.hpp"
#include "core/position_tracker.hpp"

namespace corvalo {

// The test that decides whether a gesture holds; nullptr stands for no position.
using PositionChecker = std::function<bool(const Position*)>;

// A bound on the position history; none means unbounded.
using HistoryBound = std::optional<std::size_t>;

class Gesture {
public:
    // Starts the time held on `clock`. Fails with ValueError when the bound is 0.
    Gesture(std::string name, PositionChecker position_checker, std::shared_ptr<PositionTracker> tracker,
            HistoryBound max_pos_q_size = std::nullopt, std::shared_ptr<const Clock> clock = steady_clock());
    virtual ~Gesture() = default;
    Gesture(const Gesture&) = delete;
    Gesture& operator=(const Gesture&) = delete;

    // Counts the frame, appends the tracker's current position (dropping the oldest entry at the
    // bound) and returns whether it still passes the test.
    bool update();

    const std::string& get_name() const { return _name; }
    // The tracker's name: "Left", "Right", "head" or "body".
    const std::string& get_bodypart_name() const { return _tracker->get_name(); }
    std::size_t get_frames_held() const { return _frames_held; }
    std::size_t get_frames_stored() const { return _positions.size(); }
    // The newest history entry; nullptr for a none entry and before the first update.
    std::shared_ptr<const Position> get_last_position() const;
    // A copy of the newest n entries, oldest first; all of them when fewer are stored.
    std::vector<std::shared_ptr<const Position>> get_last_n_positions(std::size_t n) const;
    // Seconds since construction on the gesture's clock.
    double get_time_held() const;

    // The history bound at a configuration key path: null gives none, a whole number of at least 1
    // gives itself; anything else fails with ValueError naming the path.
    static HistoryBound history_bound_from_config(const std::string& key_path);

private:
    std::string _name;
    PositionChecker _position_checker;
    std::shared_ptr<PositionTracker> _tracker;
    std::shared_ptr<const Clock> _clock;
    double _time_started;
    HistoryBound _max_pos_q_size;
    std::deque<std::shared_ptr<const Position>> _positions;
    std::size_t _frames_held = 0;
};

// A gesture class: constructs a gesture from (name, position checker, tracker).
using GestureClass = std::function<std::shared_ptr<Gesture>(const std::string&, PositionChecker,
                                                            std::shared_ptr<PositionTracker>)>;

// The gesture class of G, a Gesture constructed as G(name, position_checker, tracker).
template <typename G>
GestureClass gesture_class() {
    return [](const std::string& name, PositionChecker checker, std::shared_ptr<PositionTracker> tracker) {
        return std::make_shared<G>(name, std::move(checker), std::move(tracker));
    };
}

}  // namespace corvalo
