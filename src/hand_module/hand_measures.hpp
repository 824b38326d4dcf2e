#pragma once
// HandMeasures: the distances of a hand's landmarks that the hand primitives and the hand events
// use, over the landmarks of the position that has them.

#include <optional>
#include <string>

#include "core/position.hpp"

namespace corvalo {

// Euclidean distance over every component of the two vectors (z counts like x and y). Fails with
// ValueError when their lengths differ.
double dist(const Coordinates& x, const Coordinates& y);

class HandMeasures {
public:
    // Distance of the two landmarks; fails with RuntimeError naming a landmark the position lacks.
    double get_landmarks_distance(const std::string& name1, const std::string& name2) const;
    // d(middle_base, wrist), or none when either is missing.
    std::optional<double> get_palm_height() const;

    // The landmark's coordinates, or nullptr when the position holds none of that name.
    virtual const Coordinates* get_landmark(const std::string& name) const = 0;

protected:
    ~HandMeasures() = default;

    // The landmark's coordinates; RuntimeError naming it when it is missing.
    const Coordinates& _landmark(const std::string& name) const;
};

}  // namespace corvalo
