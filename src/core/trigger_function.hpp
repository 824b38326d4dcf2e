#pragma once
// Trigger functions: the callables through which events reach handlers, and the adapter that wraps
// a handler operation so that it checks the arguments an event passes.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/errors.hpp"

namespace corvalo {

// One fingertip of the in-air keyboard: fractions of the frame and the landmark name.
struct ActiveLandmark {
    double x = 0;
    double y = 0;
    std::string name;

    auto operator<=>(const ActiveLandmark&) const = default;
};

// Hand role ("dom_hand", "off_hand") -> its active fingertips.
using ActiveLandmarks = std::map<std::string, std::set<ActiveLandmark>>;

// One argument of a trigger call: none, boolean, integer, real, text or ActiveLandmarks.
using TriggerValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, ActiveLandmarks>;
using TriggerArguments = std::vector<TriggerValue>;

// A trigger function; an event calls it with the arguments its trigger type lists.
using TriggerFunction = std::function<void(const TriggerArguments&)>;

// Trigger type -> the function bound to it.
using TriggerFunctions = std::map<std::string, TriggerFunction>;

// "none", "a boolean", "an integer", "a real number", "text" or "active landmarks".
std::string describe_trigger_value(const TriggerValue& value);

namespace trigger_detail {

template <typename T>
struct Reader;

// Accepts only the alternative T itself.
template <typename T>
struct ExactReader {
    static std::optional<T> read(const TriggerValue& v) {
        if (const auto* value = std::get_if<T>(&v)) return *value;
        return std::nullopt;
    }
};

template <>
struct Reader<bool> : ExactReader<bool> {
    static std::string kind() { return "a boolean"; }
};

template <>
struct Reader<std::int64_t> : ExactReader<std::int64_t> {
    static std::string kind() { return "an integer"; }
};

// A real accepts integers; a boolean is never a number.
template <>
struct Reader<double> {
    static std::string kind() { return "a real number"; }
    static std::optional<double> read(const TriggerValue& v) {
        if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(&v)) return *d;
        return std::nullopt;
    }
};

template <>
struct Reader<std::string> : ExactReader<std::string> {
    static std::string kind() { return "text"; }
};

template <>
struct Reader<ActiveLandmarks> : ExactReader<ActiveLandmarks> {
    static std::string kind() { return "active landmarks"; }
};

// An optional parameter: none or a left-out trailing argument gives std::nullopt.
template <typename T>
struct Reader<std::optional<T>> {
    static std::string kind() { return Reader<T>::kind() + " or none"; }
    static std::optional<std::optional<T>> read(const TriggerValue& v) {
        if (std::holds_alternative<std::monostate>(v)) return std::optional<T>();
        if (auto value = Reader<T>::read(v)) return std::optional<T>(std::move(*value));
        return std::nullopt;
    }
};

template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;

// The number of arguments a caller must give: up to the last parameter that is not optional.
template <typename... Params>
constexpr std::size_t required_count() {
    constexpr std::array<bool, sizeof...(Params)> optional = {is_optional<Params>...};
    std::size_t required = 0;
    for (std::size_t i = 0; i < optional.size(); ++i) {
        if (!optional[i]) required = i + 1;
    }
    return required;
}

template <typename Param>
Param read_argument(const std::string& function_name, const TriggerArguments& args, std::size_t index) {
    if (index >= args.size()) return Param();  // only optional parameters are left out
    auto value = Reader<Param>::read(args[index]);
    if (!value) {
        throw TypeError(function_name + ": argument " + std::to_string(index + 1) + " must be " +
                        Reader<Param>::kind() + ", not " + describe_trigger_value(args[index]));
    }
    return std::move(*value);
}

}  // namespace trigger_detail

// Wraps `operation`, callable as operation(Params...), into a trigger function. A call with too few
// or too many arguments, or one of the wrong kind, fails with TypeError naming `function_name`;
// std::optional parameters accept none, and trailing ones may be left out.
template <typename... Params, typename Operation>
TriggerFunction trigger_function(std::string function_name, Operation operation) {
    return [function_name = std::move(function_name), operation = std::move(operation)](const TriggerArguments& args) {
        constexpr std::size_t most = sizeof...(Params);
        constexpr std::size_t least = trigger_detail::required_count<Params...>();
        if (args.size() < least || args.size() > most) {
            const std::string expected =
                least == most ? std::to_string(most) : std::to_string(least) + " to " + std::to_string(most);
            throw TypeError(function_name + " takes " + expected + " arguments, " + std::to_string(args.size()) +
                            " given");
        }
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            operation(trigger_detail::read_argument<Params>(function_name, args, I)...);
        }(std::index_sequence_for<Params...>{});
    };
}

}  // namespace corvalo
