/*
 * Gives the three operations of the abstract position bodies that throw, so one left out by an
 * implementation fails when called.
 */
#include "core/position.hpp"

#include "core/errors.hpp"

namespace corvalo {

PrimitiveState Position::get_primitive(const std::string&) const { throw NotImplementedError(); }

const Coordinates* Position::get_landmark(const std::string&) const { throw NotImplementedError(); }

const PrimitiveNames& Position::get_primitives_names() const { throw NotImplementedError(); }

}  // namespace corvalo
