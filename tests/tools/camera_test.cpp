#include "tools/camera.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <semaphore>
#include <thread>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "core/errors.hpp"

namespace corvalo {
namespace {

constexpr int video_width = 320;
constexpr int video_height = 240;
constexpr int marker_width = 16;

// Numbered frames are plain grey, frame i at level i * number_step.
constexpr int number_step = 20;

int frame_number(const cv::Mat& frame) { return static_cast<int>(std::lround(cv::mean(frame)[0] / number_step)); }

// A short MJPG clip: black frames with a white band along the left edge, or numbered frames.
std::filesystem::path write_clip(int frame_count, bool numbered = false) {
    static std::atomic<int> counter{0};
    const auto path = std::filesystem::temp_directory_path() /
                      ("corvalo-clip-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".avi");
    cv::VideoWriter writer(path.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30,
                           cv::Size(video_width, video_height));
    if (!writer.isOpened()) throw std::runtime_error("cannot write " + path.string());
    cv::Mat frame(video_height, video_width, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::rectangle(frame, cv::Rect(0, 0, marker_width, video_height), cv::Scalar(255, 255, 255), cv::FILLED);
    for (int i = 0; i < frame_count; ++i) {
        if (numbered) frame.setTo(cv::Scalar::all(i * number_step));
        writer.write(frame);
    }
    return path;
}

// What the camera did with its source, seen from the test.
struct SourceLog {
    std::atomic<int> reads{0};
    std::atomic<int> releases{0};
};

// A clip as a capture source that records reads and releases; a looping source starts the clip
// again at its end, as a live camera never runs out of frames.
class RecordingClip : public cv::VideoCapture {
public:
    RecordingClip(const std::filesystem::path& path, std::shared_ptr<SourceLog> log, bool loop)
        : cv::VideoCapture(path.string(), cv::CAP_FFMPEG), _log(std::move(log)), _loop(loop) {}

    bool read(cv::OutputArray image) override {
        ++_log->reads;
        if (cv::VideoCapture::read(image)) return true;
        if (!_loop || !cv::VideoCapture::isOpened()) return false;
        cv::VideoCapture::set(cv::CAP_PROP_POS_FRAMES, 0);
        return cv::VideoCapture::read(image);
    }
    void release() override {
        ++_log->releases;
        cv::VideoCapture::release();
    }

private:
    std::shared_ptr<SourceLog> _log;
    bool _loop;
};

// A clip that gives a frame only when the test lets one through, as a camera gives one per
// exposure.
class GatedClip : public RecordingClip {
public:
    using RecordingClip::RecordingClip;

    bool read(cv::OutputArray image) override {
        ++arrivals;
        gate_.acquire();
        return RecordingClip::read(image);
    }
    void let_through(int frames) { gate_.release(frames); }
    // Lets the capture thread run to the end of the clip.
    void open() { let_through(1000); }
    // Waits until the capture thread asks for frame `count` (counted from 1), having handed over
    // every frame before it.
    void await_request(int count) const {
        while (arrivals < count) std::this_thread::yield();
    }

    std::atomic<int> arrivals{0};

private:
    std::counting_semaphore<> gate_{0};
};

class CameraOnClip : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& path : clips_) std::filesystem::remove(path);
    }
    std::unique_ptr<cv::VideoCapture> source(int frame_count, bool loop) {
        clips_.push_back(write_clip(frame_count));
        return std::make_unique<RecordingClip>(clips_.back(), log_, loop);
    }
    // A numbered clip behind a gate that lets the first frame through; the camera owns it.
    std::unique_ptr<GatedClip> gated_source(int frame_count) {
        clips_.push_back(write_clip(frame_count, true));
        auto clip = std::make_unique<GatedClip>(clips_.back(), log_, false);
        clip->let_through(1);
        return clip;
    }
    // Reads until the camera reports the failed capture; the clip ends within a few frames.
    static std::string failure_after_clip_end(Camera& camera) {
        for (;;) {
            try {
                camera.read();
            } catch (const RuntimeError& error) {
                return error.what();
            }
            std::this_thread::yield();
        }
    }

    std::shared_ptr<SourceLog> log_ = std::make_shared<SourceLog>();
    std::vector<std::filesystem::path> clips_;
};

TEST_F(CameraOnClip, ReportsTheSourceSizeAsRealsAndMirrorsFrames) {
    Camera camera(source(3, true));
    EXPECT_EQ(camera.width(), 320.0);
    EXPECT_EQ(camera.height(), 240.0);
    const cv::Mat frame = camera.read();
    ASSERT_EQ(frame.size(), cv::Size(video_width, video_height));
    ASSERT_EQ(frame.type(), CV_8UC3);
    // The band along the left edge of the clip comes back along the right edge.
    const int middle_row = video_height / 2;
    EXPECT_GT(frame.at<cv::Vec3b>(middle_row, video_width - 1)[0], 200);
    EXPECT_GT(frame.at<cv::Vec3b>(middle_row, video_width - marker_width + 2)[1], 200);
    EXPECT_LT(frame.at<cv::Vec3b>(middle_row, 0)[2], 50);
    EXPECT_LT(frame.at<cv::Vec3b>(middle_row, marker_width + 2)[0], 50);
}

TEST_F(CameraOnClip, ReadGivesIndependentCopies) {
    Camera camera(source(3, true));
    cv::Mat first = camera.read();
    const cv::Mat second = camera.read();
    ASSERT_EQ(cv::norm(first, second, cv::NORM_INF), 0);  // every frame of the clip is alike
    first.setTo(cv::Scalar(7, 7, 7));
    EXPECT_NE(first.data, second.data);
    EXPECT_GT(cv::norm(first, second, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(camera.read(), second, cv::NORM_INF), 0);
}

TEST_F(CameraOnClip, CloseStopsTheThreadAndReleasesTheSource) {
    Camera camera(source(3, true));
    camera.close();
    const int reads = log_->reads;
    EXPECT_GE(log_->releases, 1);
    EXPECT_NO_THROW(camera.close());
    EXPECT_EQ(log_->reads, reads);  // joined: nothing reads any more
}

TEST_F(CameraOnClip, DestroyingARunningCameraStopsItsThread) {
    {
        Camera camera(source(3, true));
        camera.read();
    }
    const int reads = log_->reads;
    EXPECT_GE(log_->releases, 1);
    EXPECT_EQ(log_->reads, reads);
}

TEST_F(CameraOnClip, FailedFirstReadFailsConstruction) {
    std::string message;
    try {
        Camera camera(std::make_unique<RecordingClip>("/nonexistent/clip.avi", log_, false));
    } catch (const RuntimeError& error) {
        message = error.what();
        // The read error stays attached as the cause.
        EXPECT_THROW(std::rethrow_if_nested(error), RuntimeError);
    }
    EXPECT_EQ(message, "Could not read the frame: reading frame unsuccessful");
    EXPECT_EQ(log_->reads, 1);
    EXPECT_THROW(Camera(nullptr), ValueError);
}

TEST_F(CameraOnClip, ReadGivesEachFrameOnceAndWaitsForTheNext) {
    auto owned = gated_source(8);
    GatedClip& clip = *owned;
    Camera camera(std::move(owned));
    EXPECT_EQ(frame_number(camera.read()), 0);
    for (int expected = 1; expected <= 3; ++expected) {
        auto next = std::async(std::launch::async, [&camera] { return camera.read(); });
        EXPECT_EQ(next.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout) << "frame " << expected;
        clip.let_through(1);
        EXPECT_EQ(frame_number(next.get()), expected);
    }
    // Frames captured between two reads are skipped: the newest comes, never a queue.
    clip.let_through(3);
    clip.await_request(8);
    EXPECT_EQ(frame_number(camera.read()), 6);
    clip.open();
}

TEST_F(CameraOnClip, CloseEndsAWaitingRead) {
    auto owned = gated_source(4);
    GatedClip& clip = *owned;
    Camera camera(std::move(owned));
    camera.read();
    auto waiting = std::async(std::launch::async, [&camera] { return camera.read(); });
    clip.await_request(2);
    std::thread closer([&camera] { camera.close(); });
    // The wait ends while the capture thread is still inside its read.
    std::string message;
    try {
        waiting.get();
    } catch (const RuntimeError& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "Could not read the frame: the camera is closed");
    clip.open();
    closer.join();
    EXPECT_THROW(camera.read(), RuntimeError);
}

// Long enough to be only a guard against a wait that never ends.
constexpr std::chrono::milliseconds hang_guard{60000};
constexpr std::chrono::milliseconds stall{30};

TEST_F(CameraOnClip, WaitingForAFrameRunsOutWhileTheSourceStallsAndEndsWithTheNextFrame) {
    auto owned = gated_source(4);
    GatedClip& clip = *owned;
    Camera camera(std::move(owned));
    EXPECT_TRUE(camera.wait_for_frame(stall)) << "the first frame";
    EXPECT_EQ(frame_number(camera.read()), 0);
    EXPECT_FALSE(camera.wait_for_frame(stall)) << "the first frame is read";
    EXPECT_FALSE(camera.wait_for_frame(stall)) << "still stalled";
    auto waiting = std::async(std::launch::async, [&camera] { return camera.wait_for_frame(hang_guard); });
    EXPECT_EQ(waiting.wait_for(stall), std::future_status::timeout);
    clip.let_through(1);
    EXPECT_TRUE(waiting.get());
    EXPECT_TRUE(camera.wait_for_frame(stall)) << "waiting takes no frame";
    EXPECT_EQ(frame_number(camera.read()), 1);
    EXPECT_FALSE(camera.wait_for_frame(stall)) << "a frame is read once";
    clip.open();
}

// What ends a wait on a stalled source without a frame: `read` then throws at once.
struct WaitEnding {
    const char* name;
    // Starts the ending; what it returns is waited for once the source runs again.
    std::function<std::future<void>(Camera&, GatedClip&)> end;
    const char* message;
};

TEST_F(CameraOnClip, WaitingForAFrameEndsWhenReadWouldThrow) {
    const std::vector<WaitEnding> endings = {
        {"the capture fails",
         [](Camera&, GatedClip& clip) {
             clip.let_through(1);  // to the end of the one-frame clip
             return std::future<void>();
         },
         "Could not read the frame: reading frame unsuccessful"},
        // The capture thread is still inside its read: close waits for it.
        {"the camera is closed",
         [](Camera& camera, GatedClip&) { return std::async(std::launch::async, [&camera] { camera.close(); }); },
         "Could not read the frame: the camera is closed"},
    };
    for (const auto& [name, end, message] : endings) {
        auto owned = gated_source(1);
        GatedClip& clip = *owned;
        Camera camera(std::move(owned));
        camera.read();
        clip.await_request(2);
        auto waiting = std::async(std::launch::async, [&camera] { return camera.wait_for_frame(hang_guard); });
        EXPECT_EQ(waiting.wait_for(stall), std::future_status::timeout) << name;
        auto ending = end(camera, clip);
        EXPECT_TRUE(waiting.get()) << name;
        EXPECT_TRUE(camera.wait_for_frame(stall)) << name;
        std::string thrown;
        try {
            camera.read();
        } catch (const RuntimeError& error) {
            thrown = error.what();
        }
        EXPECT_EQ(thrown, message) << name;
        clip.open();
        if (ending.valid()) ending.get();
    }
}

TEST_F(CameraOnClip, ReadFailsOnceTheCaptureStopped) {
    Camera camera(source(3, false));
    EXPECT_EQ(failure_after_clip_end(camera), "Could not read the frame: reading frame unsuccessful");
    EXPECT_THROW(camera.read(), RuntimeError);  // stays failed, never the last frame again
    camera.close();
    EXPECT_GE(log_->releases, 1);
}

}  // namespace
}  // namespace corvalo
