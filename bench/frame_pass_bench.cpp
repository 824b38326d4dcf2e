// One whole pass of the frame loop on a real picture: the camera copy, mode check, tracking, events,
// handlers on the recording back end, overlays drawn and the frame shown in a window of a private X
// server. With one hand, the shipped data folder's default mode runs; with a squatting body, the
// shipped exercise mode (body tracking and pose classification, and the hand module for the
// mode-change fist), timed in real time and in the process's processor time of all threads. And each
// shipped mode as it ships, on a picture that fits it.
#include <filesystem>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "body_module/body_position.hpp"
#include "camera_frame.hpp"
#include "core/model.hpp"
#include "gesture_events/keyboard_events.hpp"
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

// A testdata picture as the camera delivers it, fitted into the frame; empty when it is absent.
cv::Mat fitted_picture(const char* relative) {
    const cv::Mat picture = cv::imread((std::filesystem::path(CORVALO_TESTDATA_DIR) / relative).string(), cv::IMREAD_COLOR);
    return picture.empty() ? picture : testing::fitted_camera_frame(picture);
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

// The shipped data folder loaded afresh on a private X server, with the static data of the program's
// start-up, and its mode table with `mode` as the default.
Json shipped_mode_table_starting_in(const std::string& mode) {
    testing::use_private_display();
    use_data_folder(testing::shipped_data_folder());
    Config::_reset();
    KeyboardClickEvent::initialise_class_gestures();
    BodyPosition::load_class_data();
    ModeControllerEditor modes;
    Json mode_table = modes.get_all_data();
    mode_table["default"] = mode;
    return mode_table;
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
    const cv::Mat camera = fitted_picture("body/body_squat_deep_tfjs_squats_f010.jpg");
    if (camera.empty()) return state.SkipWithError("no test picture at " CORVALO_TESTDATA_DIR);
    Json mode_table = shipped_mode_table_starting_in("exercise");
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

// A pass in the named shipped mode, on the picture its events watch: a hand (with a face) for the hand
// modes, a face for the nose modes, a body for the body modes.
void BM_ModeFramePass(benchmark::State& state, const std::string& mode, const char* picture) {
    const cv::Mat camera = fitted_picture(picture);
    if (camera.empty()) return state.SkipWithError("no test picture at " CORVALO_TESTDATA_DIR);
    recording::RecordingPlatform platform;
    run_frame_passes(state, camera, shipped_mode_table_starting_in(mode), platform);
}

const bool mode_frame_passes_registered = [] {
    const char* hand = "hands/webcam_palm_open_with_face_1.jpg";
    const char* face = "faces/face_webcam_neutral_45cm_zoom.jpg";
    const std::pair<const char*, const char*> pictures_of_modes[] = {
        {"area_of_interest", hand}, {"desktop", hand}, {"touch", hand}, {"keyboard", hand},
        {"nose_pointer", face}, {"nose_joystick", face},
        {"exercise", "body/body_squat_deep_tfjs_squats_f010.jpg"},
        {"extremity", "body/body_arms_raised_overhead_tfjs_pose1_f052.png"}, {"presenter", hand},
    };
    for (const auto& [mode, picture] : pictures_of_modes) {
        benchmark::RegisterBenchmark((std::string("BM_ModeFramePass/") + mode).c_str(), BM_ModeFramePass, mode, picture)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    return true;
}();

}  // namespace
}  // namespace corvalo
