/*
 * Stores landmarks in one shared map per body part and hands those maps out by pointer. After two
 * instances are combined both refer to the same maps, so a landmark added to a shared body part
 * through one is visible through the other.
 */
#include "core/raw_data.hpp"

#include "core/errors.hpp"

namespace corvalo {

void RawData::add_landmark(const std::string& bodypart_name, const std::string& landmark_name,
                           Coordinates coordinates) {
    auto it = _data.find(bodypart_name);
    if (it == _data.end()) {
        _data.insert_or_assign(bodypart_name, std::make_shared<BodypartData>());
        // Looked up again because the insertion may have moved the entries, leaving the earlier
        // iterator invalid.
        it = _data.find(bodypart_name);
    }
    it->second->set(landmark_name, std::move(coordinates));
}

void RawData::combine(const RawData& raw_data) {
    // All names are checked before the first is added, so a clash leaves this instance unchanged.
    // Combining a non-empty instance with itself also fails here.
    for (const auto& [name, bodypart] : raw_data._data) {
        if (_data.contains(name)) {
            throw RuntimeError("Attempt to combine two RawData instances that contain the same bodyparts");
        }
    }
    for (const auto& [name, bodypart] : raw_data._data) _data.insert_or_assign(name, bodypart);
}

std::vector<std::string> RawData::get_bodyparts() const {
    std::vector<std::string> names;
    names.reserve(_data.size());
    for (const auto& entry : _data) names.push_back(entry.first);
    return names;
}

std::shared_ptr<const BodypartData> RawData::get_data(const std::string& bodypart_name) const {
    const auto it = _data.find(bodypart_name);
    return it == _data.end() ? nullptr : it->second;
}

const Coordinates* RawData::get_landmark(const std::string& bodypart_name, const std::string& landmark_name) const {
    const auto it = _data.find(bodypart_name);
    return it == _data.end() ? nullptr : it->second->find(landmark_name);
}

}  // namespace corvalo
