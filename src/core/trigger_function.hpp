#pragma once
// Trigger functions: the callables through which events reach handlers.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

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

}  // namespace corvalo
