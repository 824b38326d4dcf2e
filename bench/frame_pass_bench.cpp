// One whole pass of the frame loop on a real picture with one hand: the camera copy, mode check,
// hand tracking, events, mouse handlers on the recording back end, overlays drawn and the frame
// shown in a window of a private X server. The shipped data folder's default mode runs.
#include <filesystem>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/model.hpp"
#include "mode_controller/mode_controller.hpp"
#include "platform/recording/recording_platform.hpp"
#include "support/xvfb_display.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"
#include "tools/json_editors/event_editor.hpp"
#include "tools/json_editors/mode_controller_editor.hpp"
#include "tools/view.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

// The webcam picture as the camera delivers it: mirrored, so its left hand is the person's right.
cv::Mat camera_frame() {
    const auto picture = std::filesystem::path(CORVALO_TESTDATA_DIR) / "hands/webcam_palm_open_with_face_1.jpg";
    cv::Mat frame = cv::imread(picture.string(), cv::IMREAD_COLOR);
    if (frame.empty()) return {};
    cv::resize(frame, frame, cv::Size(640, 480), 0, 0, cv::INTER_AREA);
    cv::flip(frame, frame, 1);
    return frame;
}

void BM_FramePass(benchmark::State& state) {
    const cv::Mat camera = camera_frame();
    if (camera.empty()) return state.SkipWithError("no test picture at " CORVALO_TESTDATA_DIR);
    testing::use_private_display();
    use_data_folder(testing::shipped_data_folder());
    Config::_reset();
    // With fewer hands in view than allowed, the palm detector runs on every frame.
    Config::getinstance().get_editor().update("modules/hand/max_num_hands", state.range(0));
    EventEditor events;
    ModeControllerEditor modes;
    recording::RecordingPlatform platform;
    View view(camera.rows, camera.cols, true, nullptr);
    Model model;
    ModeController mode_controller(model, &view, modes.get_all_data(), events.get_all_data(), ClassTables{},
                                   HandlerServices{[&platform]() -> Platform& { return platform; }});
    for (auto _ : state) {
        cv::Mat image = camera.clone();
        mode_controller.change_mode_if_needed();
        model.process_frame(image);
        view.update_display(image);
    }
    state.counters["cursor_moves"] = static_cast<double>(platform.calls_of<recording::CursorSet>().size());
    mode_controller.close();
}
BENCHMARK(BM_FramePass)->ArgName("max_num_hands")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace corvalo
