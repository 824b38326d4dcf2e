#pragma once
// BodypartData: one body part's landmarks in one frame, in the order the detector added them.

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvalo {

// x, y and, where the detector gives one, z; units are fixed by the module that fills it.
using Coordinates = std::vector<double>;

class BodypartData {
public:
    using Entry = std::pair<std::string, Coordinates>;
    using const_iterator = std::deque<Entry>::const_iterator;

    // Stores the coordinates under the name; a name already present keeps its place.
    void set(const std::string& landmark_name, Coordinates coordinates);

    // The stored coordinates, or nullptr when absent. The pointer stays valid while the map lives.
    const Coordinates* find(const std::string& landmark_name) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::deque<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace corvalo
