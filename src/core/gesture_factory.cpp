/*
 * Starts a gesture when a tracker's current position has all the required primitive states. The
 * same test is handed to the gesture as its checker, so it starts and continues by one rule.
 */
#include "core/gesture_factory.hpp"

#include <utility>

namespace corvalo {
namespace {

bool matches(const PrimitiveSet& primitives, const Position* position) {
    if (position == nullptr) return false;
    for (const auto& primitive : primitives) {
        if (position->get_primitive(primitive.name) != PrimitiveState(primitive.state)) return false;
    }
    return true;
}

}  // namespace

GestureFactory::GestureFactory(std::string name, GestureClass gesture_class, PrimitiveSet primitives)
    : _primitives(std::make_shared<const PrimitiveSet>(std::move(primitives))),
      _gesture_class(std::move(gesture_class)),
      _name(std::move(name)) {}

std::shared_ptr<Gesture> GestureFactory::update(const std::shared_ptr<PositionTracker>& tracker) const {
    const auto position = tracker->get_current_position();
    if (!_check_position(position.get())) return nullptr;
    // The position just tested is not passed on; the Gesture constructor stores none, so the
    // history begins with the first `update`.
    return _gesture_class(_name, _position_checker(), tracker);
}

bool GestureFactory::_check_position(const Position* position) const { return matches(*_primitives, position); }

PositionChecker GestureFactory::_position_checker() const {
    // Captures the shared pointer, not `this`, so checkers share one set without depending on the
    // factory.
    return [primitives = _primitives](const Position* position) { return matches(*primitives, position); };
}

}  // namespace corvalo
