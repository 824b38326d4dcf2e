/*
 * Keeps the entries in insertion order and finds them through an index from name to position;
 * entries are not removed, so positions hold.
 */
#include "core/bodypart_data.hpp"

namespace corvalo {

void BodypartData::set(const std::string& landmark_name, Coordinates coordinates) {
    const auto [it, inserted] = index_.try_emplace(landmark_name, entries_.size());
    if (inserted) {
        // Adding at a deque's end leaves references to its elements valid, which keeps pointers
        // from find usable.
        entries_.emplace_back(landmark_name, std::move(coordinates));
    } else {
        entries_[it->second].second = std::move(coordinates);
    }
}

const Coordinates* BodypartData::find(const std::string& landmark_name) const {
    const auto it = index_.find(landmark_name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

}  // namespace corvalo
