#include "tools/config_settings.hpp"

#include "core/errors.hpp"
#include "tools/json_editors/config_editor.hpp"

namespace corvalo {

double config_real(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    if (!value.is_number()) throw located(TypeError(key_path + " must be a number, not " + value.dump()), ConfigEditor::FILE_NAME);
    return value.get<double>();
}

std::int64_t config_integer(const std::string& key_path) {
    const Json& value = Config::getinstance().get_data(key_path);
    if (!value.is_number_integer()) throw located(TypeError(key_path + " must be a whole number, not " + value.dump()), ConfigEditor::FILE_NAME);
    return value.get<std::int64_t>();
}

void refuse_whole_number(const std::string& key_path, long long minimum, const Json& value) {
    throw located(ValueError(key_path + " must be a whole number of at least " + std::to_string(minimum) + ", not " +
                             value.dump()),
                  ConfigEditor::FILE_NAME);
}

}  // namespace corvalo
