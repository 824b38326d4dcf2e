/*
 * Small checks on JSON values shared by the editors and the argument reader. The `require_`
 * functions return references into the value they were given, so that value must outlive the
 * result, and `require_member` checks for an object before it searches. Their type errors quote
 * the value through `excerpt`.
 */
#include "tools/json_editors/json.hpp"

#include "core/errors.hpp"

namespace corvalo {

bool is_truthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::number_integer: return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float: return value.get<double>() != 0.0;
        case Json::value_t::string: return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
        case Json::value_t::binary: return !value.empty();
        case Json::value_t::discarded: return false;
    }
    return false;
}

std::string excerpt(const Json& value) {
    constexpr std::size_t limit = 60;
    std::string text = value.dump();
    // Counts bytes: a dump of 60 stays whole, one of 61 becomes 60 plus the dots, 63 in all.
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

const Json& require_object(const Json& value, const std::string& what) {
    if (!value.is_object()) throw TypeError(what + " must be an object, not " + excerpt(value));
    return value;
}

const Json& require_member(const Json& object, const std::string& name, const std::string& what) {
    const auto found = require_object(object, what).find(name);
    if (found == object.end()) throw MissingKeyError(name);
    return *found;
}

}  // namespace corvalo
