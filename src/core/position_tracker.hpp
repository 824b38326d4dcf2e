#pragma once
// PositionTracker: follows one body part from frame to frame and reports primitive changes.

#include <memory>
#include <string>

#include "core/position.hpp"
#include "core/raw_data.hpp"

namespace corvalo {

class PositionTracker {
public:
    // A tracker without a current position; `name` is the body part name the detector stores under.
    PositionTracker(std::string name, PositionClass position_class);

    // Builds the new current position from the landmarks under the tracker's name (or none) and
    // returns the changed-primitives set: names whose three-valued state differs, plus names used by
    // only one of the two positions; every name of the new position on the first update. Errors of
    // the position class pass through and leave the current position as it was.
    PrimitiveNames update(const RawData& raw_data, const UsedPrimitives& used_primitives = std::nullopt);

    const std::string& get_name() const { return _name; }
    // nullptr before the first update and after reset.
    std::shared_ptr<const Position> get_current_position() const { return _current_position; }

    // Goes back to no position; returns every name of the old position (empty when there was none).
    PrimitiveNames reset();

private:
    PrimitiveNames _compare_primitives(const Position& new_position) const;

    std::string _name;
    std::shared_ptr<const Position> _current_position;
    PositionClass _position_class;
};

}  // namespace corvalo
