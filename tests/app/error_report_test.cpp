/*
 * Throws errors of several kinds through located_in and checks the one-line text that
 * describe_error makes of each. The table pairs a failing callable with the expected line, and
 * line_for runs the callable, catches what comes out and returns its description. The rows check
 * the wording for a kind of error and also which file and key path are named when the error
 * already carries its own.
 */
#include "app/error_report.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// The line for what `fail` throws, read by events.json's reader for the event "left_click".
std::string line_for(const std::function<void()>& fail) {
    try {
        located_in("events.json", "left_click", fail);
    } catch (const std::exception& error) {
        return describe_error(error);
    }
    // Reached only when `fail` returns normally. The empty string matches no expected line, so the
    // caller's comparison fails too and names the row.
    ADD_FAILURE() << "nothing was thrown";
    return "";
}

TEST(ErrorReport, KindMessageAndWhereInTheDataFiles) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* line;
    };
    // Two rows throw errors that already have a place: "left_click/args" is kept over the outer
    // "left_click", and the config.json error gains neither events.json nor its key.
    const Case cases[] = {
        {"a kind with a message", [] { throw TypeError("gesture_type must be text"); },
         "corvalo: wrong type (in events.json at \"left_click\"): gesture_type must be text"},
        {"a kind without a message", [] { throw NotImplementedError(); },
         "corvalo: not implemented (in events.json at \"left_click\")"},
        {"an inner key path stays", [] { throw located(ValueError("below 1"), "events.json", "left_click/args"); },
         "corvalo: invalid value (in events.json at \"left_click/args\"): below 1"},
        {"an error of another file keeps its place",
         [] { throw located(ConfigPathError("events/x does not exist."), "config.json"); },
         "corvalo: missing key path (in config.json): events/x does not exist."},
        {"a member the program needs", [] { throw MissingKeyError("type"); },
         "corvalo: missing key \"type\" under \"left_click\" in events.json"},
        {"a name the data chose", [] { throw MissingKeyError("nosuchmode").naming("mode"); },
         "corvalo: mode \"nosuchmode\" does not exist (in events.json at \"left_click\")"},
        {"an error from outside", [] { throw std::out_of_range("vector"); }, "corvalo: error: vector"},
    };
    for (const auto& [what, fail, line] : cases) EXPECT_EQ(line_for(fail), line) << what;
}

}  // namespace
}  // namespace corvalo
