#pragma once
// One required primitive state of a gesture: a named boolean compared and hashed by value.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>

namespace corvalo {

struct Primitive {
    std::string name;
    bool state = false;

    bool operator==(const Primitive&) const = default;
};

struct PrimitiveHash {
    std::size_t operator()(const Primitive& p) const {
        return std::hash<std::string>{}(p.name) * 31 + (p.state ? 1 : 0);
    }
};

using PrimitiveSet = std::unordered_set<Primitive, PrimitiveHash>;

}  // namespace corvalo

template <>
struct std::hash<corvalo::Primitive> : corvalo::PrimitiveHash {};
