#pragma once
// Reads one pose sample file: one sample a line, its name then the 99 coordinates, comma-separated
// with double-quote quoting and no header.

#include <filesystem>
#include <string>
#include <vector>

#include "body_module/classification/pose_array.hpp"

namespace corvalo {

struct StoredPose {
    std::string name;
    PoseArray landmarks;
};

// The fields of one line: separated by commas, a field in double quotes may hold commas, and two
// double quotes stand for one.
std::vector<std::string> split_csv_line(const std::string& line);

// Every line of the file in order. Fails with RuntimeError naming the file when it cannot be read,
// and the file and line number ("<file>:<line>: ...") for a line that is not a name followed by
// exactly 99 finite numbers (an empty line included).
std::vector<StoredPose> read_pose_sample_file(const std::filesystem::path& file);

}  // namespace corvalo
