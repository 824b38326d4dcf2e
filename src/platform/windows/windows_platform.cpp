/*
 * Supplies the Windows definition of make_desktop_platform, giving the caller sole ownership of
 * the platform.
 */
#include "platform/windows/windows_platform.hpp"

#include "platform/desktop_platform.hpp"

namespace corvalo {

std::unique_ptr<Platform> make_desktop_platform() { return std::make_unique<windows::WindowsPlatform>(); }

}  // namespace corvalo
