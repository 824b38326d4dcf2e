/*
 * Reads the two configured frame sizes within their limits, and checks them early by running the
 * same reads and discarding the results.
 */
#include "head_module/head_frame_size.hpp"

#include "core/errors.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

// Only the path error is swallowed; a ValueError passes through to the caller.
void check_when_present(int (*read)()) {
    try {
        read();
    } catch (const ConfigPathError&) {
        // Missing: the head module's creation reports it.
    }
}

}  // namespace

int read_head_frame_width() { return config_whole_number_between("general/camera/camera_w", 1, max_head_frame_width); }

int read_head_frame_height() {
    return config_whole_number_between("general/camera/camera_h", 1, max_head_frame_height);
}

void check_head_frame_size() {
    check_when_present(read_head_frame_width);
    check_when_present(read_head_frame_height);
}

}  // namespace corvalo
