/*
 * Checks the wrapper that lets functions with different parameters be called through one type,
 * with a list of values whose kinds are known at run time. The wrapper compares number and kinds
 * with the declared parameters before it calls the function, and a mismatch becomes a TypeError
 * that names the function. An integer may stand for a real number, and an optional parameter
 * accepts none.
 */
#include "core/trigger_function.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// Gives the text of the TypeError, or a marker that equals none of the expected messages if the
// call went through. Errors of other types pass on and fail the test.
std::string failure_of(const TriggerFunction& function, const TriggerArguments& args) {
    try {
        function(args);
    } catch (const TypeError& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(TriggerFunction, PassesCheckedArguments) {
    std::vector<std::string> calls;
    const auto move = trigger_function<double, double>("AOIMouse.move_cursor", [&](double x, double y) {
        calls.push_back(std::to_string(x) + "," + std::to_string(y));
    });
    // The integer 1 reaches the lambda as the double 1.0, and to_string prints six decimals, hence
    // 1.000000.
    move({0.25, std::int64_t{1}});
    EXPECT_EQ(calls, (std::vector<std::string>{"0.250000,1.000000"})) << "a real accepts an integer";

    std::vector<std::string> keys;
    const auto click = trigger_function<std::string, std::string, double>(
        "InAirKeyboard.click", [&](const std::string& hand, const std::string& gesture, double held) {
            keys.push_back(hand + "/" + gesture + "/" + std::to_string(held));
        });
    click({std::string("dom_hand"), std::string("index_pinch"), 0.5});
    EXPECT_EQ(keys, (std::vector<std::string>{"dom_hand/index_pinch/0.500000"}));
}

TEST(TriggerFunction, OptionalParametersTakeNoneOrMayBeLeftOut) {
    std::vector<std::optional<std::int64_t>> levels;
    const auto update = trigger_function<std::optional<std::int64_t>>(
        "AreaOfInterest.update_spacing_level", [&](std::optional<std::int64_t> level) { levels.push_back(level); });
    // Leaving the argument out and passing none explicitly must look the same to the function:
    // both arrive as nullopt.
    update({});
    update({std::monostate{}});
    update({std::int64_t{2}});
    EXPECT_EQ(levels, (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt, 2}));
}

TEST(TriggerFunction, RefusesWrongCallsNamingTheFunction) {
    const auto noop2 = trigger_function<double, double>("DesktopMouse.move_cursor", [](double, double) {});
    const auto flag = trigger_function<bool>("ExerciseActions.held_action", [](bool) {});
    const auto count = trigger_function<std::int64_t>("ExerciseDisplay.update", [](std::int64_t) {});
    const auto keys = trigger_function<ActiveLandmarks>("InAirKeyboard.key_selection", [](const ActiveLandmarks&) {});
    const auto optional = trigger_function<std::string, std::optional<std::string>>("f", [](auto, auto) {});
    struct Case {
        // A reference, so the wrappers above must live as long as the table does.
        const TriggerFunction& function;
        TriggerArguments args;
        std::string message;
    };
    // Positions in the messages count from 1. C++ itself would turn a boolean into a number, an
    // integer into a boolean and 1.0 into an integer, but the wrapper refuses all three. One
    // required and one optional parameter give the range 1 to 2, and the expected kind then reads
    // text or none.
    const std::vector<Case> cases = {
        {noop2, {0.5}, "DesktopMouse.move_cursor takes 2 arguments, 1 given"},
        {noop2, {0.5, 0.5, 0.5}, "DesktopMouse.move_cursor takes 2 arguments, 3 given"},
        {noop2, {0.5, std::string("x")}, "DesktopMouse.move_cursor: argument 2 must be a real number, not text"},
        {noop2, {true, 0.5}, "DesktopMouse.move_cursor: argument 1 must be a real number, not a boolean"},
        {flag, {std::int64_t{1}}, "ExerciseActions.held_action: argument 1 must be a boolean, not an integer"},
        {count, {1.0}, "ExerciseDisplay.update: argument 1 must be an integer, not a real number"},
        {keys, {std::monostate{}}, "InAirKeyboard.key_selection: argument 1 must be active landmarks, not none"},
        {optional, {}, "f takes 1 to 2 arguments, 0 given"},
        {optional, {std::string("a"), 3.0}, "f: argument 2 must be text or none, not a real number"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of(c.function, c.args), c.message);
}

TEST(TriggerValue, TextAndNumbersKeepTheirKind) {
    // A string literal is a pointer, which C++ can also convert to bool, so this makes sure that
    // it is kept as text.
    EXPECT_EQ(describe_trigger_value(TriggerValue("text")), "text");
    EXPECT_EQ(describe_trigger_value(TriggerValue(3)), "an integer");
    EXPECT_EQ(describe_trigger_value(TriggerValue(3.0)), "a real number");
    EXPECT_EQ(describe_trigger_value(TriggerValue(false)), "a boolean");
}

}  // namespace
}  // namespace corvalo
