#pragma once
// Named arguments given as one JSON object, checked against an operation's keyword parameters.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/json_editors/json.hpp"

namespace corvalo {

// What a keyword's value must look like: a test and the words that describe it in errors.
struct ValueShape {
    std::string description;
    std::function<bool(const Json&)> accepts;
};

namespace shape {
ValueShape boolean();
ValueShape integer();
ValueShape number();  // integer or real
ValueShape text();
ValueShape object();
ValueShape any();
// An array of texts.
ValueShape texts();
// An array of exactly `count` numbers.
ValueShape numbers(std::size_t count);
// An array of `element`s, any length.
ValueShape sequence_of(const ValueShape& element);
// An object whose member values are all `value`s.
ValueShape map_of(const ValueShape& value);
// An array holding exactly one value of each shape, in order.
ValueShape tuple_of(const std::vector<ValueShape>& elements);
// An object that has at least these members, each of its shape; other members are ignored.
ValueShape record(const std::vector<std::pair<std::string, ValueShape>>& members);
// `value` or null (the value is absent).
ValueShape absent_or(const ValueShape& value);
}  // namespace shape

struct Keyword {
    std::string name;
    ValueShape shape;
    std::optional<Json> default_value;  // none: the keyword is required
};

class KeywordReader {
public:
    // `owner` names the operation in every error, e.g. "AreaOfInterestElement.update".
    KeywordReader(std::string owner, std::vector<Keyword> keywords);

    // Needs a JSON object. Returns an object with every keyword, in parameter order, given values
    // first and defaults for the others. Throws TypeError naming the owner and the keyword for an
    // unknown, missing or wrongly shaped keyword; nothing is returned then.
    Json read(const Json& given) const;

private:
    std::string _owner;
    std::vector<Keyword> _keywords;
};

// The checked keyword arguments of one constructor call, read by kind.
class KeywordArguments {
public:
    // Reads `given` with a KeywordReader for `owner` and `keywords` (same failures).
    KeywordArguments(std::string owner, const std::vector<Keyword>& keywords, const Json& given);

    // The given or default value of a declared keyword (AssertionFailure for an undeclared name).
    const Json& get(const std::string& name) const;
    bool is_none(const std::string& name) const { return get(name).is_null(); }

    // Typed reads; TypeError naming the owner and keyword when the value is not of that kind (a
    // none read as a value, say).
    std::string text(const std::string& name) const;
    std::optional<std::string> optional_text(const std::string& name) const;
    std::int64_t integer(const std::string& name) const;
    std::optional<std::int64_t> optional_integer(const std::string& name) const;
    double real(const std::string& name) const;
    bool boolean(const std::string& name) const;
    std::vector<std::string> texts(const std::string& name) const;
    std::set<std::string> text_set(const std::string& name) const;

private:
    const Json& get_as(const std::string& name, const ValueShape& shape) const;

    std::string _owner;
    Json _values;
};

}  // namespace corvalo
