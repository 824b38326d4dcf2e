#include "hand_module/hand_measures.hpp"

#include <cmath>

#include "core/errors.hpp"

namespace corvalo {

double dist(const Coordinates& x, const Coordinates& y) {
    if (x.size() != y.size()) throw ValueError("Cannot measure between landmarks of different dimensions");
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) sum += (x[i] - y[i]) * (x[i] - y[i]);
    return std::sqrt(sum);
}

double HandMeasures::get_landmarks_distance(const std::string& name1, const std::string& name2) const {
    return dist(_landmark(name1), _landmark(name2));
}

std::optional<double> HandMeasures::get_palm_height() const {
    if (!get_landmark("wrist") || !get_landmark("middle_base")) return std::nullopt;
    return get_landmarks_distance("middle_base", "wrist");
}

const Coordinates& HandMeasures::_landmark(const std::string& name) const {
    const Coordinates* coordinates = get_landmark(name);
    if (!coordinates) throw RuntimeError("The hand position holds no landmark " + name);
    return *coordinates;
}

}  // namespace corvalo
