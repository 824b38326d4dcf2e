/*
 * Builds a body part's position for each frame and compares it with the one kept from the previous
 * frame to find the changed primitive names. The kept position is the only state that updates
 * alter, and after a reset the next update reports every name again.
 */
#include "core/position_tracker.hpp"

#include <utility>

namespace corvalo {

PositionTracker::PositionTracker(std::string name, PositionClass position_class)
    : _name(std::move(name)), _position_class(std::move(position_class)) {}

PrimitiveNames PositionTracker::update(const RawData& raw_data, const UsedPrimitives& used_primitives) {
    auto new_position = _position_class(raw_data.get_data(_name), used_primitives);
    // Must come before the swap, since it reads the old position.
    auto changed = _compare_primitives(*new_position);
    _current_position = std::move(new_position);
    return changed;
}

PrimitiveNames PositionTracker::reset() {
    // Every primitive of the position given up changes to none.
    PrimitiveNames changed;
    if (_current_position) changed = _current_position->get_primitives_names();
    _current_position.reset();
    return changed;
}

PrimitiveNames PositionTracker::_compare_primitives(const Position& new_position) const {
    const Position* current = _current_position.get();
    if (current == nullptr) return new_position.get_primitives_names();

    const auto& new_names = new_position.get_primitives_names();
    const auto& current_names = current->get_primitives_names();
    PrimitiveNames changed;
    for (const auto& name : new_names) {
        // The states are optionals, so going from none to false counts as a change while none to
        // none does not.
        if (!current_names.contains(name) || new_position.get_primitive(name) != current->get_primitive(name)) {
            changed.insert(name);
        }
    }
    // Names that the new position no longer uses; the loop above cannot see them.
    for (const auto& name : current_names) {
        if (!new_names.contains(name)) changed.insert(name);
    }
    return changed;
}

}  // namespace corvalo
