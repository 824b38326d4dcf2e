#pragma once
// Config: the one process-wide reader of config.json.

#include <memory>
#include <string>

#include "tools/json_editors/config_editor.hpp"

namespace corvalo {

class Config {
public:
    // The one instance, created at the first call. A failed creation stores nothing, so the next
    // call tries again.
    static Config& getinstance();

    // Test seam: drops the instance so the next access loads config.json again.
    static void _reset();

    // The value at the key path of config.json, itself.
    const Json& get_data(const std::string& path);
    ConfigEditor& get_editor();

private:
    Config();

    ConfigEditor _config_editor;
};

}  // namespace corvalo
