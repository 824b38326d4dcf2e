#pragma once
// RawData: every landmark found in one frame, by body part name and landmark name.

#include <memory>
#include <string>
#include <vector>

#include "core/bodypart_data.hpp"
#include "core/ordered_map.hpp"

namespace corvalo {

class RawData {
public:
    // Stores the coordinates under the body part (created first when new) and landmark name.
    void add_landmark(const std::string& bodypart_name, const std::string& landmark_name, Coordinates coordinates);

    // Adds the other instance's body parts, sharing their very maps, after this one's own. Fails with
    // RuntimeError and changes nothing when the two share a body part name.
    void combine(const RawData& raw_data);

    // The body part names present, in insertion order.
    std::vector<std::string> get_bodyparts() const;

    // The stored map itself (later additions show through it), or nullptr when the part is absent.
    std::shared_ptr<const BodypartData> get_data(const std::string& bodypart_name) const;

    // The stored coordinates, or nullptr when the body part or the landmark is absent.
    const Coordinates* get_landmark(const std::string& bodypart_name, const std::string& landmark_name) const;

private:
    OrderedMap<std::string, std::shared_ptr<BodypartData>> _data;
};

}  // namespace corvalo
