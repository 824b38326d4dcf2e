/*
 * Builds test clips by pasting scaled hand pictures onto grey frames and passing each frame
 * straight to a video writer. The two standard tiles are loaded once in the constructor, and the
 * adding and moving methods append frames in call order. finish() must come last, as it closes the
 * file and gives its path. The event helpers build matching JSON definitions.
 */
#include "support/hand_video.hpp"


#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace corvalo::testing {

HandVideo::HandVideo(const std::filesystem::path& path)
    : path_(path),
      writer_(path.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, cv::Size(frame_width, frame_height)),
      open_palm_(seen_as_is("hand_palm_open_spread_hagrid.png")),
      pinch_(tile("hand_pinch_ok_thumb_index_hagrid.png")) {}

// The picture is forced into a square, whatever its proportions. An unreadable file gives an empty
// image, on which the resize throws.
cv::Mat HandVideo::tile(const std::string& name, int size) {
    const cv::Mat picture = cv::imread((std::filesystem::path(CORVALO_TESTDATA_DIR) / "hands" / name).string());
    cv::Mat scaled;
    cv::resize(picture, scaled, cv::Size(size, size), 0, 0, cv::INTER_AREA);
    return scaled;
}

cv::Mat HandVideo::seen_as_is(const std::string& name) {
    cv::Mat flipped;
    // Flip code 1 swaps left and right, which the program's own mirroring then undoes.
    cv::flip(tile(name), flipped, 1);
    return flipped;
}

void HandVideo::add(const cv::Mat& hand, int left, int count, int top) {
    for (int i = 0; i < count; ++i) add_frame(hand, left, top);
}

void HandVideo::move_two(const cv::Mat& first, std::pair<int, int> first_from, std::pair<int, int> first_to,
                         const cv::Mat& second, std::pair<int, int> second_from, std::pair<int, int> second_to,
                         int count) {
    for (int i = 0; i < count; ++i) {
        const auto along = [&](std::pair<int, int> from, std::pair<int, int> to) {
            // Multiplying before dividing keeps the integer steps even, and the last frame lands
            // exactly on the target: 0 to 100 over 5 frames gives 0, 25, 50, 75, 100. A single
            // frame stays at the start.
            return count == 1 ? from.first : from.first + (to.first - from.first) * i / (count - 1);
        };
        cv::Mat frame = empty_frame();
        // The rectangle is a view into the frame, so copying into it draws there. It must lie
        // wholly inside the frame or OpenCV throws: a 400-pixel tile fits with left 0 to 240 and
        // top 0 to 80. Where the tiles overlap, the second covers the first.
        first.copyTo(frame(cv::Rect(along(first_from, first_to), first_from.second, first.cols, first.rows)));
        second.copyTo(frame(cv::Rect(along(second_from, second_to), second_from.second, second.cols, second.rows)));
        writer_.write(frame);
    }
}

void HandVideo::add_empty(int count) {
    for (int i = 0; i < count; ++i) writer_.write(empty_frame());
}

void HandVideo::move(const cv::Mat& hand, int from, int to, int count) {
    // Both ends are included: 240 to 0 over 4 frames gives 240, 160, 80, 0.
    for (int i = 0; i < count; ++i) add_frame(hand, from + (to - from) * i / (count - 1));
}

std::string HandVideo::finish() {
    writer_.release();
    return path_.string();
}

// The matrix takes rows before columns, and its size must equal the one given to the writer.
cv::Mat HandVideo::empty_frame() { return cv::Mat(frame_height, frame_width, CV_8UC3, cv::Scalar(110, 110, 110)); }

void HandVideo::add_frame(const cv::Mat& hand, int left, int top) {
    cv::Mat frame = empty_frame();
    hand.copyTo(frame(cv::Rect(left, top, hand.cols, hand.rows)));
    writer_.write(frame);
}

Json hand_event(const std::string& type, const Json& args, const Json& triggers, const Json& bodyparts) {
    return {{"type", type}, {"args", args}, {"bodypart_names_to_type", bodyparts}, {"triggers", triggers}};
}

Json pinch_drag_event() {
    return hand_event("ClickPressEvent", {{"gesture_type", "index_pinch"}},
                      {{"press", Json::array({"AOIMouse", "left_press"})},
                       {"release", Json::array({"AOIMouse", "left_release"})}});
}

}  // namespace corvalo::testing
