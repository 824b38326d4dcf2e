/*
 * Validates a JSON object against a list of declared parameters and then serves the values by
 * type. The constructor does the checking and fills in defaults, so `values_` ends up with one
 * entry for each declared parameter. The typed getters go through `get_as`, which checks the kind
 * again before converting, while the optional ones first turn null into nullopt.
 */
#include "core/keyword_arguments.hpp"

#include <algorithm>

#include "core/errors.hpp"

namespace corvalo {
namespace {

bool has_kind(const Json& value, ValueKind kind) {
    switch (kind) {
        case ValueKind::text: return value.is_string();
        // True for signed and unsigned integers but not for 2.0, which is stored as a
        // floating-point number.
        case ValueKind::integer: return value.is_number_integer();
        case ValueKind::real: return value.is_number();
        case ValueKind::boolean: return value.is_boolean();
        case ValueKind::texts:
            // An empty array passes, since `all_of` holds for an empty range.
            return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_string(); });
        case ValueKind::object: return value.is_object();
        case ValueKind::any: return true;
    }
    return false;
}

std::string kind_name(ValueKind kind) {
    switch (kind) {
        case ValueKind::text: return "text";
        case ValueKind::integer: return "a whole number";
        case ValueKind::real: return "a number";
        case ValueKind::boolean: return "a boolean";
        case ValueKind::texts: return "an array of texts";
        case ValueKind::object: return "an object";
        case ValueKind::any: return "any value";
    }
    return "";
}

}  // namespace

KeywordArguments::KeywordArguments(std::string owner, const std::vector<Parameter>& parameters, const Json& args)
    : owner_(std::move(owner)), values_(Json::object()) {
    if (!args.is_object()) throw TypeError(owner_ + " takes its arguments as an object, not " + args.dump());
    // Unknown names are looked for before missing ones, so a misspelt required argument is
    // reported under the name the caller wrote.
    for (const auto& [name, value] : args.items()) {
        const auto parameter = std::find_if(parameters.begin(), parameters.end(),
                                            [&](const Parameter& p) { return p.name == name; });
        if (parameter == parameters.end()) throw TypeError(owner_ + " got an unexpected argument: " + name);
    }
    for (const auto& parameter : parameters) {
        const auto given = args.find(parameter.name);
        if (given == args.end()) {
            if (!parameter.default_value) throw TypeError(owner_ + " is missing the argument: " + parameter.name);
            // Defaults are stored without a kind check, so the declaration must supply a fitting
            // one; a mismatch shows only when a typed getter reads it.
            values_[parameter.name] = *parameter.default_value;
            continue;
        }
        // Null passes only for a nullable parameter or one of kind `any`; for others `has_kind`
        // rejects it.
        if (!(parameter.nullable && given->is_null()) && !has_kind(*given, parameter.kind)) {
            throw TypeError(owner_ + " argument " + parameter.name + " must be " + kind_name(parameter.kind) +
                            (parameter.nullable ? " or null" : "") + ", not " + given->dump());
        }
        values_[parameter.name] = *given;
    }
}

const Json& KeywordArguments::get(const std::string& name) const {
    const auto it = values_.find(name);
    // Asking for an undeclared name is a mistake in the calling code, not in the arguments, hence
    // a different error type from the constructor's.
    if (it == values_.end()) throw AssertionFailure(owner_ + " has no parameter " + name);
    return *it;
}

const Json& KeywordArguments::get_as(const std::string& name, ValueKind kind) const {
    const Json& value = get(name);
    // Still needed after construction: the value may be a permitted null, or the getter may ask
    // for another kind than the one declared.
    if (!has_kind(value, kind)) throw TypeError(owner_ + " argument " + name + " is not " + kind_name(kind));
    return value;
}

std::string KeywordArguments::text(const std::string& name) const {
    return get_as(name, ValueKind::text).get<std::string>();
}

std::optional<std::string> KeywordArguments::optional_text(const std::string& name) const {
    if (is_none(name)) return std::nullopt;
    return text(name);
}

std::int64_t KeywordArguments::integer(const std::string& name) const {
    return get_as(name, ValueKind::integer).get<std::int64_t>();
}

std::optional<std::int64_t> KeywordArguments::optional_integer(const std::string& name) const {
    if (is_none(name)) return std::nullopt;
    return integer(name);
}

double KeywordArguments::real(const std::string& name) const { return get_as(name, ValueKind::real).get<double>(); }

bool KeywordArguments::boolean(const std::string& name) const {
    return get_as(name, ValueKind::boolean).get<bool>();
}

std::vector<std::string> KeywordArguments::texts(const std::string& name) const {
    return get_as(name, ValueKind::texts).get<std::vector<std::string>>();
}

std::set<std::string> KeywordArguments::text_set(const std::string& name) const {
    // Duplicates collapse and the order becomes alphabetical: ["b", "a", "b"] gives {"a", "b"}.
    const auto list = texts(name);
    return {list.begin(), list.end()};
}

}  // namespace corvalo
