#pragma once
// Clips written from the test pictures of hands, as the webcam would deliver them before the
// program mirrors them: 640 x 480 at 30 frames a second, a grey background, each hand picture a
// 400-pixel tile 40 pixels below the top.

#include <filesystem>
#include <string>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "support/temporary_data_folder.hpp"
#include "tools/json_editors/json.hpp"

namespace corvalo::testing {

class HandVideo {
public:
    static constexpr int frame_width = 640;
    static constexpr int frame_height = 480;
    static constexpr int tile_size = 400;
    static constexpr int tile_top = 40;

    explicit HandVideo(const std::filesystem::path& path);

    // A tile of the picture `name` in testdata/hands, `size` pixels square, as written (the program
    // sees it mirrored).
    static cv::Mat tile(const std::string& name, int size = tile_size);
    // A tile that the program sees as the picture itself.
    static cv::Mat seen_as_is(const std::string& name);

    // `count` frames with the tile's left edge at `left` and its top at `top` in the written frame.
    void add(const cv::Mat& hand, int left, int count, int top = tile_top);
    // Two tiles in each frame, their (left, top) corners moved from `from` to `to` over `count` frames
    // (left edges only; the tops stay).
    void move_two(const cv::Mat& first, std::pair<int, int> first_from, std::pair<int, int> first_to,
                  const cv::Mat& second, std::pair<int, int> second_from, std::pair<int, int> second_to, int count);
    // `count` frames without a hand.
    void add_empty(int count);
    // The tile moved from `from` to `to` (left edge in the written frame) over `count` frames.
    void move(const cv::Mat& hand, int from, int to, int count);
    // The open palm of a right hand, facing the camera, as the program must see it.
    const cv::Mat& open_palm() const { return open_palm_; }
    // A thumb-index pinch that the program sees mirrored, as a right hand.
    const cv::Mat& pinch() const { return pinch_; }
    std::string finish();

private:
    static cv::Mat empty_frame();
    void add_frame(const cv::Mat& hand, int left, int top = tile_top);

    std::filesystem::path path_;
    cv::VideoWriter writer_;
    cv::Mat open_palm_;
    cv::Mat pinch_;
};

// An event definition for the right hand, seen by the program as "hand".
Json hand_event(const std::string& type, const Json& args, const Json& triggers,
                const Json& bodyparts = {{"Right", "hand"}});
// Holds the left button down while the right hand pinches thumb and index.
Json pinch_drag_event();

}  // namespace corvalo::testing
