// InAirKeyboard::key_selection on the shipped keyboard: the key search for both hands' fingertips
// and the overlay update, once per frame.

#include <benchmark/benchmark.h>

#include <sstream>

#include "gesture_event_handlers/in_air_keyboard.hpp"
#include "platform/recording/recording_platform.hpp"
#include "support/temporary_data_folder.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/view.hpp"

namespace corvalo {
namespace {

void BM_KeySelection_TwoHands(benchmark::State& state) {
    use_data_folder(testing::shipped_data_folder());
    Config::_reset();
    recording::RecordingPlatform platform;
    std::ostringstream diagnostics;
    View view(480, 640);
    InAirKeyboard keyboard(view, std::make_shared<Keyboard>(platform, diagnostics), platform.web_browser(),
                           diagnostics);
    // The right index tip on "g", the left one between two keys.
    const ActiveLandmarks landmarks = {{"dom_hand", {{315.0 / 640, 245.0 / 480, "index_tip"}}},
                                       {"off_hand", {{105.0 / 640, 185.0 / 480, "index_tip"}}}};
    for (auto _ : state) keyboard.key_selection(landmarks);
}

BENCHMARK(BM_KeySelection_TwoHands)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvalo
