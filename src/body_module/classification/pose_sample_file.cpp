/*
 * Turns a pose sample file into poses in one pass: each line is cut into fields, the field count
 * is checked, and every field after the name is converted to a coordinate. The first bad line
 * throws, so a caller gets all poses of the file or none.
 */
#include "body_module/classification/pose_sample_file.hpp"

#include <charconv>
#include <cmath>
#include <fstream>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// The name plus 33 * 3 coordinates makes 100.
constexpr std::size_t fields_per_line = 1 + pose_landmark_count * 3;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A finite number only, signed or not: "nan" and "inf" would make every distance to the sample not a
// number.
bool parse_float(const std::string& field, float& value) {
    const std::string text = trimmed(field);
    const char* end = text.data() + text.size();
    const char* start = text.data();
    // Without the test for '-', "+-1" would pass as -1.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') ++start;  // from_chars takes no plus sign
    const auto [stop, error] = std::from_chars(start, end, value);
    // from_chars stops at the first character it cannot use, so "1.5x" is refused only because
    // stop falls short of end.
    return !text.empty() && error == std::errc() && stop == end && std::isfinite(value);
}

StoredPose parse_line(const std::string& line, const std::string& where) {
    const std::vector<std::string> fields = split_csv_line(line);
    if (fields.size() != fields_per_line) {
        throw RuntimeError(where + ": expected a name and " + std::to_string(fields_per_line - 1) + " numbers, found " +
                           std::to_string(fields.size()) + " fields");
    }
    StoredPose pose{fields[0], {}};
    for (std::size_t i = 1; i < fields.size(); ++i) {
        float value = 0.f;
        if (!parse_float(fields[i], value)) {
            throw RuntimeError(where + ": field " + std::to_string(i + 1) + " is not a finite number: \"" + fields[i] +
                               "\"");
        }
        // Field 0 is the name, so field 5 lands in row (5 - 1) / 3 = 1, column (5 - 1) % 3 = 1:
        // the second landmark's y.
        pose.landmarks[(i - 1) / 3][(i - 1) % 3] = value;
    }
    return pose;
}

}  // namespace

std::vector<std::string> split_csv_line(const std::string& line) {
    // Starting with one field means an empty line gives one empty field, which the count check in
    // parse_line then refuses.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                // Skips the second quote of the pair, which would otherwise end the quoted part.
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

std::vector<StoredPose> read_pose_sample_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw RuntimeError("Could not read the pose sample file " + file.string());
    std::vector<StoredPose> poses;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        poses.push_back(parse_line(line, file.string() + ":" + std::to_string(number)));
    }
    // getline also stops on a read error; this check keeps a partly read file from passing as a
    // complete one.
    if (in.bad()) throw RuntimeError("Could not read the pose sample file " + file.string());
    return poses;
}

}  // namespace corvalo
