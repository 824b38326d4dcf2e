#include "support/hand_video.hpp"

#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace corvalo::testing {

HandVideo::HandVideo(const std::filesystem::path& path)
    : path_(path),
      writer_(path.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, cv::Size(frame_width, frame_height)),
      open_palm_(seen_as_is("hand_palm_open_spread_hagrid.png")),
      pinch_(tile("hand_pinch_ok_thumb_index_hagrid.png")) {}

cv::Mat HandVideo::tile(const std::string& name) {
    const cv::Mat picture = cv::imread((std::filesystem::path(CORVALO_TESTDATA_DIR) / "hands" / name).string());
    cv::Mat scaled;
    cv::resize(picture, scaled, cv::Size(tile_size, tile_size), 0, 0, cv::INTER_AREA);
    return scaled;
}

cv::Mat HandVideo::seen_as_is(const std::string& name) {
    cv::Mat flipped;
    cv::flip(tile(name), flipped, 1);
    return flipped;
}

void HandVideo::add(const cv::Mat& hand, int left, int count) {
    for (int i = 0; i < count; ++i) add_frame(hand, left);
}

void HandVideo::move(const cv::Mat& hand, int from, int to, int count) {
    for (int i = 0; i < count; ++i) add_frame(hand, from + (to - from) * i / (count - 1));
}

std::string HandVideo::finish() {
    writer_.release();
    return path_.string();
}

void HandVideo::add_frame(const cv::Mat& hand, int left) {
    cv::Mat frame(frame_height, frame_width, CV_8UC3, cv::Scalar(110, 110, 110));
    hand.copyTo(frame(cv::Rect(left, tile_top, tile_size, tile_size)));
    writer_.write(frame);
}

Json read_shipped(const std::string& name) {
    std::ifstream file(shipped_data_folder() / name);
    return Json::parse(file);
}

void write_clip_data_folder(const TemporaryDataFolder& folder, const Json& config, const Json& gestures,
                            const Json& events) {
    folder.write("config.json", config.dump(4));
    folder.write("gestures.json", gestures.dump(4));
    Json mode = Json::array();
    for (const auto& [name, definition] : events.items()) mode.push_back(name);
    folder.write("events.json", events.dump(4));
    folder.write("mode_controller.json",
                 Json{{"modes", {{"test", mode}}}, {"iteration_order", {{"test", "test"}}}, {"default", "test"}}.dump(4));
    std::filesystem::create_directory_symlink(std::filesystem::absolute(shipped_data_folder() / "ml_models"),
                                              folder.folder() / "ml_models");
}

}  // namespace corvalo::testing
