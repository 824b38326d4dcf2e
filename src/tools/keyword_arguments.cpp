/*
 * Checks named arguments against declared keywords and then serves them by type. A `ValueShape`
 * pairs a test with its wording, and the combinators build larger shapes from smaller ones, so an
 * error can describe a nested form. `KeywordReader::read` refuses bad input or returns a complete
 * object with defaults filled in. `KeywordArguments` runs that once in its constructor, and its
 * getters check the kind again at each read.
 */
#include "tools/keyword_arguments.hpp"

#include <algorithm>
#include <utility>

#include "core/errors.hpp"

namespace corvalo {

namespace shape {

ValueShape boolean() {
    return {"a boolean", [](const Json& v) { return v.is_boolean(); }};
}

// Goes by how the number is stored, so 3 passes and 3.0 does not.
ValueShape integer() {
    return {"an integer", [](const Json& v) { return v.is_number_integer(); }};
}

ValueShape number() {
    return {"a number", [](const Json& v) { return v.is_number(); }};
}

ValueShape text() {
    return {"a text", [](const Json& v) { return v.is_string(); }};
}

ValueShape object() {
    return {"an object", [](const Json& v) { return v.is_object(); }};
}

ValueShape any() {
    return {"any value", [](const Json&) { return true; }};
}

ValueShape texts() { return sequence_of(text()); }

ValueShape numbers(std::size_t count) {
    return {"an array of " + std::to_string(count) + " numbers", [count](const Json& v) {
                // The size is compared before the elements, so for a count of 2, [1, 2.5] passes
                // while [1] and [1, 2, 3] fail.
                return v.is_array() && v.size() == count &&
                       std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_number(); });
            }};
}

ValueShape sequence_of(const ValueShape& element) {
    // Copies the element's test into the closure, so the new shape does not depend on the
    // argument's lifetime. An empty array passes.
    return {"an array, each element " + element.description, [accepts = element.accepts](const Json& v) {
                return v.is_array() && std::all_of(v.begin(), v.end(), accepts);
            }};
}

ValueShape map_of(const ValueShape& value) {
    return {"an object, each member " + value.description, [accepts = value.accepts](const Json& v) {
                // Iterating a JSON object yields its member values, so the names go unchecked and
                // an empty object passes.
                return v.is_object() && std::all_of(v.begin(), v.end(), accepts);
            }};
}

// The description lists the parts in order, for example "[a text, a number]".
ValueShape tuple_of(const std::vector<ValueShape>& elements) {
    std::string description = "[";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        description += (i ? ", " : "") + elements[i].description;
    }
    description += "]";
    return {description, [elements](const Json& v) {
                // The size test also guards the indexing below, which has no bounds check on a
                // constant array.
                if (!v.is_array() || v.size() != elements.size()) return false;
                for (std::size_t i = 0; i < elements.size(); ++i) {
                    if (!elements[i].accepts(v[i])) return false;
                }
                return true;
            }};
}

ValueShape record(const std::vector<std::pair<std::string, ValueShape>>& members) {
    std::string description = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        description += (i ? ", " : "") + members[i].first + ": " + members[i].second.description;
    }
    description += "}";
    // Looks up the declared members and not those of the value, so extra members pass unnoticed
    // but an absent one fails.
    return {description, [members](const Json& v) {
                if (!v.is_object()) return false;
                return std::all_of(members.begin(), members.end(), [&](const auto& member) {
                    const auto found = v.find(member.first);
                    return found != v.end() && member.second.accepts(*found);
                });
            }};
}

ValueShape absent_or(const ValueShape& value) {
    return {value.description + " or null", [accepts = value.accepts](const Json& v) {
                // Null is accepted before the inner test runs, so that test need not handle it.
                return v.is_null() || accepts(v);
            }};
}

}  // namespace shape

KeywordReader::KeywordReader(std::string owner, std::vector<Keyword> keywords)
    : _owner(std::move(owner)), _keywords(std::move(keywords)) {}

Json KeywordReader::read(const Json& given) const {
    if (!given.is_object()) {
        throw TypeError(_owner + " takes its keyword arguments as an object, not " + excerpt(given));
    }
    // Unknown names are refused before missing ones are looked for, so a misspelt required keyword
    // is reported as unexpected, with the spelling the caller used.
    for (const auto& [name, value] : given.items()) {
        const bool known = std::any_of(_keywords.begin(), _keywords.end(),
                                       [&](const Keyword& k) { return k.name == name; });
        if (!known) throw TypeError(_owner + " got an unexpected keyword argument '" + name + "'");
    }
    Json arguments = Json::object();
    // Following the declared list gives the result parameter order, whatever order the caller
    // used.
    for (const auto& keyword : _keywords) {
        const auto found = given.find(keyword.name);
        if (found == given.end()) {
            if (!keyword.default_value) {
                throw TypeError(_owner + " is missing the required keyword argument '" + keyword.name + "'");
            }
            // The default is stored without a shape test, so null can be the default of a keyword
            // whose shape refuses null.
            arguments[keyword.name] = *keyword.default_value;
            continue;
        }
        if (!keyword.shape.accepts(*found)) {
            throw TypeError(_owner + " keyword argument '" + keyword.name + "' must be " +
                            keyword.shape.description + ", not " + excerpt(*found));
        }
        arguments[keyword.name] = *found;
    }
    return arguments;
}

// `_owner` is declared before `_values` and so is initialized first. The reader must take the
// member, since the parameter has been moved from by then.
KeywordArguments::KeywordArguments(std::string owner, const std::vector<Keyword>& keywords, const Json& given)
    : _owner(std::move(owner)), _values(KeywordReader(_owner, keywords).read(given)) {}

const Json& KeywordArguments::get(const std::string& name) const {
    const auto found = _values.find(name);
    // Defaults are already filled in, so a name not found here was not declared, which is an error
    // of the calling code and not of the input.
    if (found == _values.end()) throw AssertionFailure(_owner + " has no keyword argument '" + name + "'");
    return *found;
}

// Needed even after `read`, because a declared shape may be wider than the kind asked for, and
// defaults were not tested.
const Json& KeywordArguments::get_as(const std::string& name, const ValueShape& shape) const {
    const Json& value = get(name);
    if (!shape.accepts(value)) {
        throw TypeError(_owner + " keyword argument '" + name + "' must be " + shape.description + ", not " +
                        excerpt(value));
    }
    return value;
}

std::string KeywordArguments::text(const std::string& name) const {
    return get_as(name, shape::text()).get<std::string>();
}

std::optional<std::string> KeywordArguments::optional_text(const std::string& name) const {
    // Only null gives an empty result; a value of another kind still fails in `text`.
    if (is_none(name)) return std::nullopt;
    return text(name);
}

std::int64_t KeywordArguments::integer(const std::string& name) const {
    return get_as(name, shape::integer()).get<std::int64_t>();
}

std::optional<std::int64_t> KeywordArguments::optional_integer(const std::string& name) const {
    if (is_none(name)) return std::nullopt;
    return integer(name);
}

// Integers are accepted too, so 3 reads as 3.0.
double KeywordArguments::real(const std::string& name) const { return get_as(name, shape::number()).get<double>(); }

bool KeywordArguments::boolean(const std::string& name) const {
    return get_as(name, shape::boolean()).get<bool>();
}

std::vector<std::string> KeywordArguments::texts(const std::string& name) const {
    return get_as(name, shape::texts()).get<std::vector<std::string>>();
}

std::set<std::string> KeywordArguments::text_set(const std::string& name) const {
    const auto list = texts(name);
    // The set sorts and drops repeats: ["b", "a", "b"] gives "a" and "b".
    return {list.begin(), list.end()};
}

}  // namespace corvalo
