#pragma once
// The data folder: `data` beside the running executable, never the working directory.

#include <filesystem>
#include <string>

namespace corvalo {

// The data folder's path, ending in a separator. Formed once from the executable's real location
// unless a test has pointed it elsewhere.
const std::string& CONFIG_PATH();

// Test seam: makes CONFIG_PATH() name `folder` from now on.
void use_data_folder(const std::filesystem::path& folder);

// The folder of the running executable, links resolved.
std::filesystem::path executable_folder();

}  // namespace corvalo
