#pragma once
// KeywordArguments: the members of a JSON object read as the named parameters of a constructor,
// each with its kind and, where it has one, its default.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/json_editors/json.hpp"

namespace corvalo {

// text, a whole number, a real (integers accepted), a boolean (never a number), an array of texts,
// an object, or any JSON value.
enum class ValueKind { text, integer, real, boolean, texts, object, any };

struct Parameter {
    std::string name;
    ValueKind kind;
    // Accepts null ("none") besides values of its kind.
    bool nullable = false;
    // The value when the member is left out; a parameter without one is required.
    std::optional<Json> default_value = std::nullopt;
};

class KeywordArguments {
public:
    // Checks `args` against the parameters of `owner` (a class name). Fails with TypeError naming the
    // owner and the member for: `args` not an object, a member that names no parameter, a required
    // parameter left out, a value of the wrong kind.
    KeywordArguments(std::string owner, const std::vector<Parameter>& parameters, const Json& args);

    // The given or default value of a declared parameter (AssertionFailure for an undeclared name).
    const Json& get(const std::string& name) const;
    bool is_none(const std::string& name) const { return get(name).is_null(); }

    std::string text(const std::string& name) const;
    std::optional<std::string> optional_text(const std::string& name) const;
    std::int64_t integer(const std::string& name) const;
    std::optional<std::int64_t> optional_integer(const std::string& name) const;
    double real(const std::string& name) const;
    bool boolean(const std::string& name) const;
    std::vector<std::string> texts(const std::string& name) const;
    std::set<std::string> text_set(const std::string& name) const;

private:
    // The value, failing with TypeError when it is not of `kind` (a none read as a value, say).
    const Json& get_as(const std::string& name, ValueKind kind) const;

    std::string owner_;
    Json values_;
};

}  // namespace corvalo
