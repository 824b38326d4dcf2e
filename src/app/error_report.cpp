/*
 * Words an exception by how much it knows, found out at run time with dynamic_cast: a missing key
 * gets a sentence built round the key, another Error gets its kind, location and message, and
 * anything else only its what() text.
 */
#include "app/error_report.hpp"

#include "core/errors.hpp"

namespace corvalo {
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// " (in FILE at "PATH")", as much of it as is known.
std::string location_of(const Error& error) {
    if (error.data_file().empty() && error.key_path().empty()) return "";
    std::string location = " (";
    if (!error.data_file().empty()) location += "in " + error.data_file();
    // The joining space belongs only between two known parts: both give ` (in a.json at "x/y")`, a
    // path alone gives ` (at "x/y")`.
    if (!error.data_file().empty() && !error.key_path().empty()) location += " ";
    if (!error.key_path().empty()) location += "at " + quoted(error.key_path());
    return location + ")";
}

std::string describe_missing_key(const MissingKeyError& error) {
    // An error with a subject names that subject in place of the general "missing key" wording.
    if (!error.subject().empty()) return error.subject() + " " + quoted(error.key()) + " does not exist" + location_of(error);
    std::string text = "missing key " + quoted(error.key());
    if (!error.key_path().empty()) text += " under " + quoted(error.key_path());
    if (!error.data_file().empty()) text += " in " + error.data_file();
    return text;
}

std::string describe_located(const Error& error) {
    // Tested before the general wording, which would otherwise take this case too, since a
    // MissingKeyError is also an Error.
    if (const auto* missing = dynamic_cast<const MissingKeyError*>(&error)) return describe_missing_key(*missing);
    const std::string message = error.what();
    return error.kind() + location_of(error) + (message.empty() ? "" : ": " + message);
}

}  // namespace

std::string describe_error(const std::exception& error) {
    if (const auto* located = dynamic_cast<const Error*>(&error)) return "corvalo: " + describe_located(*located);
    return std::string("corvalo: error: ") + error.what();
}

}  // namespace corvalo
