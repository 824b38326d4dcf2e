#pragma once
// GestureFactory: tests a tracker's position against one gesture's required primitive states.

#include <memory>
#include <string>

#include "core/gesture.hpp"
#include "core/primitive.hpp"

namespace corvalo {

class GestureFactory {
public:
    GestureFactory(std::string name, GestureClass gesture_class, PrimitiveSet primitives);
    GestureFactory(const GestureFactory&) = delete;
    GestureFactory& operator=(const GestureFactory&) = delete;

    // A new gesture bound to the tracker when its current position matches, else nullptr.
    std::shared_ptr<Gesture> update(const std::shared_ptr<PositionTracker>& tracker) const;

    const std::string& get_name() const { return _name; }

    // True when the position holds every required state; nullptr never matches, an empty set of
    // primitives matches any position. Stops at the first mismatch.
    bool _check_position(const Position* position) const;

private:
    // The checker handed to gestures; it keeps the primitives alive after the factory has gone.
    PositionChecker _position_checker() const;

    std::shared_ptr<const PrimitiveSet> _primitives;
    GestureClass _gesture_class;
    std::string _name;
};

}  // namespace corvalo
