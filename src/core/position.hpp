#pragma once
// Position: the primitive states and landmarks of one body part in one frame (abstract).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/bodypart_data.hpp"

namespace corvalo {

using PrimitiveNames = std::set<std::string>;
// A used-primitive set that may be none (a position then uses every primitive it can compute).
using UsedPrimitives = std::optional<PrimitiveNames>;
// true, false, or none when the position has no state for the primitive.
using PrimitiveState = std::optional<bool>;

// Every operation of the base fails with NotImplementedError; implementations provide all three and
// a constructor (landmarks or nullptr, used primitives) that computes at least the used primitives
// when landmarks are present. A position never changes after construction except for primitives
// computed on first request.
class Position {
public:
    virtual ~Position() = default;

    // The state of the primitive; none when not computed, always none without landmarks.
    virtual PrimitiveState get_primitive(const std::string& name) const;
    // The landmark's coordinates, or nullptr when this position holds none of that name.
    virtual const Coordinates* get_landmark(const std::string& name) const;
    // The used primitive names, whether or not the body part was found.
    virtual const PrimitiveNames& get_primitives_names() const;

protected:
    Position() = default;
};

// A position class: builds a position from a body part's landmarks (or nullptr) and the used set.
using PositionClass =
    std::function<std::shared_ptr<const Position>(std::shared_ptr<const BodypartData>, const UsedPrimitives&)>;

// The position class of P, a Position constructed as P(landmarks, used_primitives).
template <typename P>
PositionClass position_class() {
    return [](std::shared_ptr<const BodypartData> landmarks, const UsedPrimitives& used_primitives) {
        return std::make_shared<const P>(std::move(landmarks), used_primitives);
    };
}

}  // namespace corvalo
