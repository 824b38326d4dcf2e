/*
 * Adds context to an error on its way up the callers, where what was recorded first wins.
 */
#include "core/errors.hpp"

namespace corvalo {

void Error::locate(const std::string& data_file, const std::string& key_path) {
    // A call for the same file may still supply a key path that is empty so far.
    if (!data_file_.empty() && data_file_ != data_file) return;
    data_file_ = data_file;
    if (key_path_.empty()) key_path_ = key_path;
}

MissingKeyError& MissingKeyError::naming(const std::string& subject) {
    if (subject_.empty()) subject_ = subject;
    return *this;
}

}  // namespace corvalo
