/*
 * Keeps the single Config in a function-local static pointer, created on demand. After _reset,
 * references obtained earlier from getinstance or get_editor are dangling and must be fetched
 * again.
 */
#include "tools/config.hpp"

namespace corvalo {
namespace {

std::unique_ptr<Config>& instance() {
    static std::unique_ptr<Config> config;
    return config;
}

}  // namespace

Config::Config() = default;

Config& Config::getinstance() {
    if (!instance()) instance().reset(new Config());
    return *instance();
}

void Config::_reset() { instance().reset(); }

const Json& Config::get_data(const std::string& path) { return _config_editor.get_data(path); }

ConfigEditor& Config::get_editor() { return _config_editor; }

}  // namespace corvalo
