#pragma once
// Named arguments given as one JSON object, checked against an operation's keyword parameters.

#include <functional>
#include <optional>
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

}  // namespace corvalo
