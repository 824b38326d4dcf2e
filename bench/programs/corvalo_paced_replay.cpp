// corvalo_paced_replay [--avx2] [CLIP] [FRAMES]: the program's start-up and frame loop in the shipped
// data's default mode, with the webcam replaced by a clip that gives its frames at a camera's pace (30
// a second), on a private X server. CLIP is a video (looped when shorter) or a picture (every frame
// alike); by default the picture of an open hand in testdata. FRAMES defaults to 300. --avx2 runs it
// as on a processor without AVX-512 (see app/instruction_set_limit.hpp). Prints the
// wall time per pass of the frame loop and the processor time (user + system, every thread) per
// camera frame and per pass, the share of one core used, and the processor time per camera frame of
// each thread that ran through the measured passes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "../process_figures.hpp"
#include "app/corvalo_run.hpp"
#include "app/instruction_set_limit.hpp"
#include "core/errors.hpp"
#include "platform/desktop_platform.hpp"
#include "support/xvfb_display.hpp"
#include "tools/camera.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;
using corvalo::testing::processor_time;

constexpr double camera_fps = 30;
const cv::Size camera_size(640, 480);

// A capture source that hands out `frame_count` frames of a clip at 30 a second from its first
// read, then fails as an unplugged camera does.
class PacedClip : public cv::VideoCapture {
public:
    PacedClip(const std::string& path, int frame_count) : _frame_count(frame_count) {
        _still = cv::imread(path, cv::IMREAD_COLOR);
        if (!_still.empty()) {
            cv::resize(_still, _still, camera_size, 0, 0, cv::INTER_AREA);
        } else if (!_video.open(path) || !_video.read(_next)) {
            throw corvalo::RuntimeError("Cannot read the clip " + path);
        }
    }

    bool read(cv::OutputArray image) override {
        if (_delivered == _frame_count) return false;
        if (_delivered == 0) _start = Clock::now();
        std::this_thread::sleep_until(_start + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(_delivered / camera_fps)));
        if (!_still.empty()) {
            _still.copyTo(image);
        } else {
            _next.copyTo(image);
            if (!_video.read(_next)) {
                _video.set(cv::CAP_PROP_POS_FRAMES, 0);
                _video.read(_next);
            }
        }
        ++_delivered;
        return true;
    }
    bool isOpened() const override { return true; }
    bool set(int, double) override { return false; }
    double get(int property) const override {
        const cv::Size size = _still.empty() ? _next.size() : _still.size();
        if (property == cv::CAP_PROP_FRAME_WIDTH) return size.width;
        if (property == cv::CAP_PROP_FRAME_HEIGHT) return size.height;
        if (property == cv::CAP_PROP_FPS) return camera_fps;
        return 0;
    }
    void release() override {}

    bool finished() const { return _delivered == _frame_count; }
    int delivered() const { return _delivered; }

private:
    int _frame_count;
    cv::Mat _still;
    cv::VideoCapture _video;
    cv::Mat _next;
    std::atomic<int> _delivered{0};
    Clock::time_point _start;
};

// User + system time of each live thread of the process, by thread id.
std::map<int, Milliseconds> thread_processor_times() {
    const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::map<int, Milliseconds> times;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat_file(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
        const auto name_end = stat.rfind(')');
        if (name_end == std::string::npos) continue;  // the thread ended while being read
        std::istringstream fields(stat.substr(name_end + 2));
        // After the name: state and ten more fields, then user and system ticks.
        std::string skipped;
        for (int field = 0; field < 11; ++field) fields >> skipped;
        double user_ticks = 0, system_ticks = 0;
        fields >> user_ticks >> system_ticks;
        times[std::stoi(task.path().filename().string())] = Milliseconds((user_ticks + system_ticks) * tick_ms);
    }
    return times;
}

struct Measures {
    std::vector<double> pass_milliseconds;
    Clock::time_point wall_start;
    Clock::time_point wall_end;
    std::chrono::microseconds processor_start{};
    std::chrono::microseconds processor_end{};
    std::map<int, Milliseconds> threads_start;
    std::map<int, Milliseconds> threads_end;
    int camera_frames = 0;
};

// The camera on a paced clip, timing each pass of the frame loop from the frame's arrival to the
// next read.
class TimedCamera : public corvalo::FrameSource {
public:
    TimedCamera(const std::string& clip_path, int frame_count, Measures& measures) : _measures(measures) {
        auto clip = std::make_unique<PacedClip>(clip_path, frame_count);
        _clip = clip.get();
        _camera = std::make_unique<corvalo::Camera>(std::move(clip));
    }

    // The frame loop waits here before it reads, so a pass ends at its first wait.
    bool wait_for_frame(std::chrono::milliseconds timeout) override {
        _end_pass();
        return _camera->wait_for_frame(timeout);
    }

    cv::Mat read() override {
        _end_pass();
        const auto pass_end = _pass_end;
        cv::Mat frame;
        try {
            frame = _camera->read();
        } catch (const corvalo::RuntimeError&) {
            if (!_clip->finished()) throw;
            _measures.wall_end = pass_end;
            _measures.processor_end = processor_time();
            _measures.threads_end = thread_processor_times();
            _measures.camera_frames = _clip->delivered() - _delivered_at_start;
            throw corvalo::EndOfFrames();
        }
        _pass_start = Clock::now();
        if (!_measuring) {
            _measures.wall_start = _pass_start;
            _measures.processor_start = processor_time();
            _measures.threads_start = thread_processor_times();
            _delivered_at_start = _clip->delivered();
        }
        _measuring = true;
        _in_pass = true;
        return frame;
    }
    void close() override { _camera->close(); }
    double width() const override { return _camera->width(); }
    double height() const override { return _camera->height(); }

private:
    void _end_pass() {
        if (!_in_pass) return;
        _pass_end = Clock::now();
        _measures.pass_milliseconds.push_back(Milliseconds(_pass_end - _pass_start).count());
        _in_pass = false;
    }

    Measures& _measures;
    PacedClip* _clip;
    std::unique_ptr<corvalo::Camera> _camera;
    bool _measuring = false;
    bool _in_pass = false;
    Clock::time_point _pass_start;
    Clock::time_point _pass_end;
    // Frames the camera dropped while the program started are left out.
    int _delivered_at_start = 0;
};

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

void report(const Measures& measures) {
    const auto& passes = measures.pass_milliseconds;
    const double processor_ms = Milliseconds(measures.processor_end - measures.processor_start).count();
    const double wall_ms = Milliseconds(measures.wall_end - measures.wall_start).count();
    double pass_sum = 0;
    for (double pass : passes) pass_sum += pass;
    const auto count = static_cast<double>(passes.size());
    std::cout << std::fixed << std::setprecision(1) << "camera frames: " << measures.camera_frames << " at "
              << camera_fps << " a second; passes of the frame loop: " << passes.size() << '\n'
              << "wall time per pass: mean " << pass_sum / count << " ms, median " << percentile(passes, 0.5)
              << " ms, 95th percentile " << percentile(passes, 0.95) << " ms\n"
              << "processor time (user + system): per camera frame " << processor_ms / measures.camera_frames
              << " ms, per pass " << processor_ms / count << " ms\n"
              << "share of one core: " << 100 * processor_ms / wall_ms << " %\n"
              << "processor time per camera frame by thread (threads that ended are left out; "
              << "clock ticks of " << 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) << " ms):\n";
    for (const auto& [thread, end] : measures.threads_end) {
        const auto start = measures.threads_start.find(thread);
        const Milliseconds spent = end - (start == measures.threads_start.end() ? Milliseconds(0) : start->second);
        if (spent.count() == 0) continue;
        std::cout << "  thread " << thread << (thread == getpid() ? " (frame loop)" : "") << ": "
                  << std::setprecision(2) << spent.count() / measures.camera_frames << " ms\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool avx2 = !arguments.empty() && arguments.front() == "--avx2";
    if (avx2) arguments.erase(arguments.begin());
    if (arguments.size() > 2 || (!arguments.empty() && arguments.front().rfind("--", 0) == 0)) {
        std::cerr << "usage: corvalo_paced_replay [--avx2] [CLIP] [FRAMES]\n";
        return 2;
    }
    const std::string clip = !arguments.empty()
                                 ? arguments[0]
                                 : (std::filesystem::path(CORVALO_TESTDATA_DIR) / "hands/webcam_palm_open_with_face_1.jpg").string();
    const int frames = arguments.size() > 1 ? std::stoi(arguments[1]) : 300;
    if (avx2) {
        try {
            corvalo::limit_instruction_sets_to_avx2();
        } catch (const corvalo::RuntimeError& error) {
            std::cerr << "corvalo_paced_replay: " << error.what() << '\n';
            return 1;
        }
        std::cout << "instruction sets limited to AVX2\n";
    }
    corvalo::testing::use_private_display();
    Measures measures;
    const corvalo::RunSetup setup{corvalo::make_desktop_platform,
                                  [&] { return std::make_unique<TimedCamera>(clip, frames, measures); }};
    const int status = corvalo::run_corvalo(setup, std::cerr);
    if (status != 0) return status;
    if (measures.camera_frames < 1 || measures.pass_milliseconds.empty()) {
        std::cerr << "corvalo_paced_replay: the clip ended before the frame loop began; give more frames\n";
        return 1;
    }
    report(measures);
    return 0;
}
