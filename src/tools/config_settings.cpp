/*
 * Reads values through the shared Config, checks the JSON type first and only then converts, so a
 * wrong value ends in an error naming its key path instead of a silent conversion. Wrong types
 * raise TypeError, while the whole-number range checks raise ValueError for wrong types too.
 */
#include "tools/config_settings.hpp"

#include <algorithm>

#include "core/errors.hpp"
#include "tools/json_editors/config_editor.hpp"

namespace corvalo {
namespace {

[[noreturn]] void refuse_type(const std::string& key_path, const std::string& expected, const Json& value) {
    throw located(TypeError(key_path + " must be " + expected + ", not " + value.dump()), ConfigEditor::FILE_NAME,
                  key_path);
}

}  // namespace

double config_real(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    // Whole numbers pass as well: 3 is returned as 3.0.
    if (!value.is_number()) refuse_type(key_path, "a number", value);
    return value.get<double>();
}

std::int64_t config_integer(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    // The test looks at how the number is stored, so 3.0 is refused although its value is whole.
    if (!value.is_number_integer()) refuse_type(key_path, "a whole number", value);
    return value.get<std::int64_t>();
}

std::string config_text(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    if (!value.is_string()) refuse_type(key_path, "a text", value);
    return value.get<std::string>();
}

std::vector<std::string> config_texts(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    const auto is_text = [](const Json& entry) { return entry.is_string(); };
    // An empty array passes, since all_of holds when there are no entries.
    if (!value.is_array() || !std::all_of(value.begin(), value.end(), is_text)) {
        refuse_type(key_path, "an array of texts", value);
    }
    return value.get<std::vector<std::string>>();
}

std::vector<double> config_reals(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    const auto is_number = [](const Json& entry) { return entry.is_number(); };
    if (!value.is_array() || !std::ranges::all_of(value, is_number)) {
        refuse_type(key_path, "an array of numbers", value);
    }
    return value.get<std::vector<double>>();
}

void refuse_whole_number(const std::string& key_path, long long minimum, const Json& value) {
    throw located(ValueError(key_path + " must be a whole number of at least " + std::to_string(minimum) + ", not " +
                             value.dump()),
                  ConfigEditor::FILE_NAME, key_path);
}

int config_whole_number_between(const std::string& key_path, int minimum, int maximum) {
    const Json& value = Config::getinstance().get_data(key_path);
    bool fits = false;
    // Unsigned values must be tested first, because is_number_integer is true for them too and
    // reading a huge one as signed could turn it negative.
    if (value.is_number_unsigned()) {
        const auto whole = value.get<std::uint64_t>();
        // The signs of the limits are checked before the casts, as a negative limit would become a
        // huge unsigned number. With limits -5 and 10, a stored 7 passes because 7 <= 10 and the
        // minimum is not above 0; a stored -3 takes the signed branch below.
        fits = maximum >= 0 && whole <= static_cast<std::uint64_t>(maximum) &&
               (minimum <= 0 || whole >= static_cast<std::uint64_t>(minimum));
    } else if (value.is_number_integer()) {
        const auto whole = value.get<std::int64_t>();
        fits = whole >= minimum && whole <= maximum;
    }
    if (!fits) {
        throw located(ValueError(key_path + " must be a whole number from " + std::to_string(minimum) + " to " +
                                 std::to_string(maximum) + ", not " + value.dump()),
                      ConfigEditor::FILE_NAME, key_path);
    }
    // The value lies between two int limits here, so the conversion loses nothing.
    return value.get<int>();
}

}  // namespace corvalo
