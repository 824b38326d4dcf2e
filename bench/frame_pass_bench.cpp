// One whole pass of the frame loop on a real picture: the camera copy, mode check, tracking, events,
// handlers on the recording back end, overlays drawn and the frame shown in a window of a private X
// server. With one hand, the shipped data folder's default mode runs; with a squatting body, the
// shipped exercise mode (body tracking and pose classification, and the hand module for the
// mode-change fist), timed in real time and in the process's processor time of all threads.
#include <filesystem>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "body_module/body_position.hpp"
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

// A squatting body, the portrait picture scaled to the frame's height in the middle of a grey
// 640 x 480 frame, mirrored as the camera delivers it.
cv::Mat body_camera_frame() {
    const auto picture = std::filesystem::path(CORVALO_TESTDATA_DIR) / "body/body_squat_deep_tfjs_squats_f010.jpg";
    const cv::Mat body = cv::imread(picture.string(), cv::IMREAD_COLOR);
    if (body.empty()) return {};
    cv::Mat scaled;
    const int width = body.cols * 480 / body.rows;
    cv::resize(body, scaled, cv::Size(width, 480), 0, 0, cv::INTER_AREA);
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(128, 128, 128));
    scaled.copyTo(frame(cv::Rect((640 - width) / 2, 0, width, 480)));
    cv::flip(frame, frame, 1);
    return frame;
}

// Frame passes of the shipped data folder's events in the mode table's default mode, on the
// configuration loaded already.
void run_frame_passes(benchmark::State& state, const cv::Mat& camera, const Json& mode_table,
                      recording::RecordingPlatform& platform) {
    EventEditor events;
    View view(camera.rows, camera.cols, true, nullptr);
    Model model;
    ModeController mode_controller(model, &view, mode_table, events.get_all_data(), ClassTables{},
                                   HandlerServices{[&platform]() -> Platform& { return platform; }});
    for (auto _ : state) {
        cv::Mat image = camera.clone();
        mode_controller.change_mode_if_needed();
        model.process_frame(image);
        view.update_display(image);
    }
    mode_controller.close();
}

void BM_FramePass(benchmark::State& state) {
    const cv::Mat camera = camera_frame();
    if (camera.empty()) return state.SkipWithError("no test picture at " CORVALO_TESTDATA_DIR);
    testing::use_private_display();
    use_data_folder(testing::shipped_data_folder());
    Config::_reset();
    // With fewer hands in view than allowed, the palm detector runs on every frame.
    Config::getinstance().get_editor().update("modules/hand/max_num_hands", state.range(0));
    ModeControllerEditor modes;
    recording::RecordingPlatform platform;
    run_frame_passes(state, camera, modes.get_all_data(), platform);
    state.counters["cursor_moves"] = static_cast<double>(platform.calls_of<recording::CursorSet>().size());
}
BENCHMARK(BM_FramePass)->ArgName("max_num_hands")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ExerciseFramePass(benchmark::State& state) {
    const cv::Mat camera = body_camera_frame();
    if (camera.empty()) return state.SkipWithError("no test picture at " CORVALO_TESTDATA_DIR);
    testing::use_private_display();
    use_data_folder(testing::shipped_data_folder());
    Config::_reset();
    BodyPosition::load_class_data();
    ModeControllerEditor modes;
    Json mode_table = modes.get_all_data();
    mode_table["default"] = "exercise";
    // Without the mode-change fist, the body module runs alone.
    if (state.range(0) == 0) mode_table["modes"]["exercise"] = Json::array({"squat_press"});
    recording::RecordingPlatform platform;
    run_frame_passes(state, camera, mode_table, platform);
}
BENCHMARK(BM_ExerciseFramePass)
    ->ArgName("hand_module")
    ->Arg(1)
    ->Arg(0)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
}  // namespace corvalo
