// corvalo_long_run [FRAMES] [STAGE_FRAMES] [GROWTH_LIMIT_MIB]: the program's start-up and frame loop
// on the shipped data, on the X back end of a private X server, with the webcam replaced by a tour
// of the shipped modes repeated until at least FRAMES frames (default 20000) have been shown. Each
// mode gets STAGE_FRAMES frames (default 250) of a clip that fits it (a hand, a face, a squatting or
// an arm-raising body), then a held open mouth, which switches to the next mode as a person would,
// and a closed mouth. At every tour's end it prints the frames, seconds, resident memory, the heap in
// use, open file descriptors and threads; at the end, the growth since the first tour and what each
// mode did.
// Exits with 1 when resident memory grows by more than GROWTH_LIMIT_MIB (default 16) after the first
// tour, a descriptor or thread is added after it or left behind by the run (counted after a first,
// short run, which starts the libraries' own), or a button or key is held at the end.
//
// The X back end rather than the recording one: the recording back end keeps every call it is
// given, which over a long run is growth of its own.

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "../camera_frame.hpp"
#include "../process_figures.hpp"
#include "app/corvalo_run.hpp"
#include "core/errors.hpp"
#include "platform/desktop_platform.hpp"
#include "support/temporary_data_folder.hpp"
#include "support/xvfb_display.hpp"
#include "support/x11_test_client.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using corvalo::testing::ProcessFigures;

const fs::path testdata = CORVALO_TESTDATA_DIR;

// Frames of the open-mouth picture that switch the mode: past the shipped trigger count, so a count
// left over from the clip still ends in one switch.
constexpr int open_mouth_frames = 12;
constexpr int closed_mouth_frames = 4;

// The clip each shipped mode is toured with.
const std::map<std::string, fs::path>& clip_of_mode() {
    static const std::map<std::string, fs::path> clips{
        {"area_of_interest", testdata / "video/hand_reaching_palm_up_mediapipe.mp4"},
        {"desktop", testdata / "video/hand_reaching_palm_up_mediapipe.mp4"},
        {"touch", testdata / "video/hand_reaching_palm_up_mediapipe.mp4"},
        {"keyboard", testdata / "video/hand_reaching_palm_up_mediapipe.mp4"},
        {"nose_pointer", testdata / "video/face_head_turning_intel_female_from_gif.mp4"},
        {"nose_joystick", testdata / "video/face_head_turning_intel_female_from_gif.mp4"},
        {"exercise", testdata / "video/body_squats_tfjs.mp4"},
        {"extremity", testdata / "video/body_arms_raised_one_leg_tfjs_pose1.mp4"},
        {"presenter", testdata / "video/hand_reaching_palm_up_mediapipe.mp4"},
    };
    return clips;
}

// The shipped modes from the default one along the iteration order, each once.
std::vector<std::string> shipped_tour() {
    const corvalo::Json table = corvalo::testing::read_shipped("mode_controller.json");
    std::vector<std::string> tour{table.at("default").get<std::string>()};
    for (;;) {
        const std::string next = table.at("iteration_order").at(tour.back()).get<std::string>();
        if (std::ranges::find(tour, next) != tour.end()) break;
        tour.push_back(next);
    }
    for (const auto& mode : tour) {
        if (!clip_of_mode().contains(mode)) throw std::runtime_error("No clip tours the shipped mode " + mode);
    }
    return tour;
}

cv::Mat picture_frame(const std::string& name) {
    const cv::Mat picture = cv::imread((testdata / name).string(), cv::IMREAD_COLOR);
    if (picture.empty()) throw std::runtime_error("Cannot read the picture " + name);
    return corvalo::testing::fitted_camera_frame(picture);
}

// A clip read in a loop.
class LoopedClip {
public:
    explicit LoopedClip(const fs::path& path) : _capture(path.string()) {
        if (!_capture.isOpened()) throw std::runtime_error("Cannot read the clip " + path.string());
    }
    cv::Mat next() {
        cv::Mat picture;
        if (!_capture.read(picture)) {
            _capture.set(cv::CAP_PROP_POS_FRAMES, 0);
            if (!_capture.read(picture)) throw std::runtime_error("The clip has no frame");
        }
        return corvalo::testing::fitted_camera_frame(picture);
    }

private:
    cv::VideoCapture _capture;
};

struct Checkpoint {
    int frames = 0;
    double seconds = 0;
    double processor_seconds = 0;
    ProcessFigures process;
};

// What the desktop showed while a mode was toured.
struct ModeActivity {
    int frames = 0;
    int cursor_moves = 0;
    int key_presses = 0;
    int frames_with_button_down = 0;
};

// What a tour records for after the run.
struct TourRecord {
    std::vector<std::string> modes;
    std::vector<Checkpoint> checkpoints;
    std::map<std::string, ModeActivity> activity;
};

// A second X client that sees the pointer, the buttons and the keys the program sends.
class DesktopWatch {
public:
    explicit DesktopWatch(const std::string& display) : _client(display), _last(_client.pointer_position()) {}

    void take(ModeActivity& activity) {
        const corvalo::PixelPoint now = _client.pointer_position();
        if (now.x != _last.x || now.y != _last.y) ++activity.cursor_moves;
        _last = now;
        if (buttons_down()) ++activity.frames_with_button_down;
        for (const XEvent& event : _client.pending_events()) {
            if (event.type == KeyPress) ++activity.key_presses;
        }
    }

    bool buttons_down() const {
        Window root, child;
        int root_x, root_y, x, y;
        unsigned int mask = 0;
        XQueryPointer(_client.display(), DefaultRootWindow(_client.display()), &root, &child, &root_x, &root_y, &x,
                      &y, &mask);
        return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
    }

    int keys_down() const {
        char keys[32];
        XQueryKeymap(_client.display(), keys);
        int down = 0;
        for (const char byte : keys) down += __builtin_popcount(static_cast<unsigned char>(byte));
        return down;
    }

private:
    corvalo::testing::X11TestClient _client;
    corvalo::PixelPoint _last;
};

// The camera on the tour: each mode's clip, the open mouth, the closed mouth, mode after mode, tour
// after tour, until the frames asked for are shown at a tour's end.
class ModeTour : public corvalo::FrameSource {
public:
    ModeTour(int frames, int stage_frames, DesktopWatch& desktop, TourRecord& record)
        : _frames_wanted(frames),
          _stage_frames(stage_frames),
          _record(record),
          _tour((record.modes = shipped_tour())),
          _open_mouth(picture_frame("faces/face_mouth_open_brows_raised_mediapipe_selfie_f218.png")),
          _closed_mouth(picture_frame("faces/face_eyes_closed_mediapipe_selfie_f028.png")),
          _desktop(desktop),
          _start(Clock::now()),
          _processor_start(corvalo::testing::processor_time()) {
        for (const auto& mode : _tour) {
            const fs::path& path = clip_of_mode().at(mode);
            if (!_clips.contains(path)) _clips.emplace(path, path);
        }
        _record.checkpoints.push_back(checkpoint());
        print(_record.checkpoints.back(), "start");
    }

    cv::Mat read() override {
        if (_shown > 0) _desktop.take(_record.activity[toured_mode()]);
        if (_shown > 0 && _shown % tour_frames() == 0) {
            _record.checkpoints.push_back(checkpoint());
            print(_record.checkpoints.back(), "tour " + std::to_string(_shown / tour_frames()));
            if (_shown >= _frames_wanted) throw corvalo::EndOfFrames();
        }
        const int in_stage = _shown % stage_length();
        ++_shown;
        ++_record.activity[toured_mode()].frames;
        if (in_stage < _stage_frames) return _clips.at(clip_of_mode().at(toured_mode())).next();
        if (in_stage < _stage_frames + open_mouth_frames) return _open_mouth.clone();
        return _closed_mouth.clone();
    }
    void close() override {}
    double width() const override { return 640; }
    double height() const override { return 480; }

    static void print(const Checkpoint& point, const std::string& label) {
        const ProcessFigures& process = point.process;
        std::cout << std::fixed << std::setprecision(1) << std::setw(8) << label << ": frames " << point.frames
                  << ", seconds " << point.seconds << " (processor " << point.processor_seconds << "), VmRSS "
                  << process.resident_kib / 1024.0 << " MiB, VmHWM " << process.peak_resident_kib / 1024.0
                  << " MiB, heap in use " << process.heap_kib / 1024.0 << " MiB, descriptors " << process.descriptors
                  << ", threads " << process.threads << std::endl;
    }

private:
    int stage_length() const { return _stage_frames + open_mouth_frames + closed_mouth_frames; }
    int tour_frames() const { return stage_length() * static_cast<int>(_tour.size()); }
    // The mode whose stage the frame last shown belongs to; the program leaves it on the open mouth.
    const std::string& toured_mode() const {
        const int frame = _shown - 1;
        return _tour[static_cast<std::size_t>((frame / stage_length()) % static_cast<int>(_tour.size()))];
    }

    Checkpoint checkpoint() const {
        return {_shown, std::chrono::duration<double>(Clock::now() - _start).count(),
                std::chrono::duration<double>(corvalo::testing::processor_time() - _processor_start).count(), {}};
    }

    int _frames_wanted;
    int _stage_frames;
    TourRecord& _record;
    const std::vector<std::string>& _tour;
    std::map<fs::path, LoopedClip> _clips;
    cv::Mat _open_mouth;
    cv::Mat _closed_mouth;
    DesktopWatch& _desktop;
    Clock::time_point _start;
    std::chrono::microseconds _processor_start;
    int _shown = 0;
};

void print_activity(const TourRecord& tour) {
    std::cout << "what each mode did (frames; frames the cursor moved; key presses; frames a button was down):\n";
    for (const auto& mode : tour.modes) {
        const ModeActivity& activity = tour.activity.at(mode);
        std::cout << "  " << std::setw(16) << std::left << mode << std::right << ' ' << activity.frames << "; "
                  << activity.cursor_moves << "; " << activity.key_presses << "; " << activity.frames_with_button_down
                  << '\n';
    }
}

// The elements of `after` that `before` does not hold, each with its count.
void print_added(const std::string& what, const std::multiset<std::string>& before, const std::multiset<std::string>& after) {
    std::multiset<std::string> added;
    std::ranges::set_difference(after, before, std::inserter(added, added.end()));
    if (added.empty()) return;
    std::cout << what << ":";
    for (auto name = added.begin(); name != added.end(); name = added.upper_bound(*name)) {
        std::cout << ' ' << *name << " x" << added.count(*name);
    }
    std::cout << '\n';
}

// The growth checks; prints each failure and returns whether all passed.
bool within_limits(const TourRecord& tour, const ProcessFigures& before, const ProcessFigures& after,
                   const DesktopWatch& desktop, long growth_limit_kib) {
    const auto& points = tour.checkpoints;
    // Tour 1 loads every mode's modules and models; the growth counts from its end.
    const ProcessFigures& warm = points.at(1).process;
    const ProcessFigures& last = points.back().process;
    bool passed = true;
    const auto check = [&passed](bool holds, const std::string& failure) {
        if (!holds) std::cout << "FAILED: " << failure << '\n';
        passed = passed && holds;
    };
    const long growth = last.resident_kib - warm.resident_kib;
    std::cout << std::fixed << std::setprecision(1) << "growth after tour 1: VmRSS " << growth / 1024.0
              << " MiB, heap in use " << (last.heap_kib - warm.heap_kib) / 1024.0 << " MiB, descriptors "
              << last.descriptors - warm.descriptors << ", threads " << last.threads - warm.threads << '\n'
              << "after the run: descriptors " << after.descriptors << " (before " << before.descriptors << "), threads "
              << after.threads << " (before " << before.threads << ")\n";
    check(growth <= growth_limit_kib, "resident memory grew by more than the limit after tour 1");
    check(last.descriptors <= warm.descriptors, "descriptors were added after tour 1");
    check(last.threads <= warm.threads, "threads were added after tour 1");
    check(after.descriptors <= before.descriptors, "the run left descriptors open");
    check(after.threads <= before.threads, "the run left threads running");
    check(!desktop.buttons_down(), "a mouse button is held after the run");
    check(desktop.keys_down() == 0, "a key is held after the run");
    return passed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 4) {
        std::cerr << "usage: corvalo_long_run [FRAMES] [STAGE_FRAMES] [GROWTH_LIMIT_MIB]\n";
        return 2;
    }
    const int frames = argc > 1 ? std::stoi(argv[1]) : 20000;
    const int stage_frames = argc > 2 ? std::stoi(argv[2]) : 250;
    const long growth_limit_kib = (argc > 3 ? std::stol(argv[3]) : 16) * 1024;
    const std::string& display = corvalo::testing::use_private_display();
    DesktopWatch desktop(display);
    const auto run_tour = [&](int tour_frames, int tour_stage_frames, TourRecord& record) {
        const corvalo::RunSetup setup{corvalo::make_desktop_platform, [&] {
                                          return std::make_unique<ModeTour>(tour_frames, tour_stage_frames, desktop, record);
                                      }};
        return corvalo::run_corvalo(setup, std::cerr);
    };
    // The libraries' own threads and connections (the window toolkit's, the thread pools) start
    // with the first run and stay for the process: what the long run leaves is counted from here.
    std::cout << "a first, short run:" << std::endl;
    TourRecord first;
    if (const int status = run_tour(1, 10, first); status != 0) return status;
    const ProcessFigures before;
    const auto threads_before = corvalo::testing::thread_names();
    const auto descriptors_before = corvalo::testing::descriptor_targets();
    std::cout << "the long run:" << std::endl;
    TourRecord tour;
    if (const int status = run_tour(frames, stage_frames, tour); status != 0) return status;
    const ProcessFigures after;
    if (tour.checkpoints.size() < 3) {
        std::cerr << "corvalo_long_run: fewer than two tours; give more frames\n";
        return 2;
    }
    print_activity(tour);
    print_added("threads the run left", threads_before, corvalo::testing::thread_names());
    print_added("descriptors the run left", descriptors_before, corvalo::testing::descriptor_targets());
    return within_limits(tour, before, after, desktop, growth_limit_kib) ? 0 : 1;
}
