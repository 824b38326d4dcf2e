/*
 * Finds bodies in a whole picture: the frame is letterboxed into the model's input tensor, the
 * model runs, and its two outputs are decoded into scored boxes, merged and mapped back to the
 * frame. The constructor checks the model's shapes against the constants here, on which the
 * anchors and decoder options also rest, because detect reads the raw buffers without checking
 * their sizes.
 */
#include "body_module/tracking/pose_detector.hpp"

#include "hand_module/tracking/image_to_tensor.hpp"
#include "hand_module/tracking/letterbox_removal.hpp"
#include "hand_module/tracking/model_shape_check.hpp"
#include "hand_module/tracking/non_max_suppression.hpp"
#include "inference/model_runner.hpp"

namespace corvalo::body_tracking {
namespace {

using namespace hand_tracking;

constexpr int input_size = 224;
constexpr std::size_t anchor_count = 2254;
constexpr std::size_t coords_per_box = 12;
constexpr float min_suppression_threshold = 0.3f;
constexpr TensorLayout detector_input{input_size, input_size, true, TensorBorder::zero};

// [0, 1] to [-1, 1]; the zero padding becomes -1.
void to_signed_range(float* tensor) {
    for (std::size_t i = 0; i < std::size_t{input_size} * input_size * 3; ++i) tensor[i] = tensor[i] * 2.f - 1.f;
}

}  // namespace

SsdAnchorOptions pose_anchor_options() {
    SsdAnchorOptions options;
    options.input_width = input_size;
    options.input_height = input_size;
    // The grids are 28, 14, 7, 7 and 7 cells wide; at two anchors a cell that is 1568 + 392 + 3 *
    // 98 = 2254, which has to equal anchor_count.
    options.strides = {8, 16, 32, 32, 32};
    return options;
}

DetectionDecoderOptions pose_decoder_options(float min_score) {
    DetectionDecoderOptions options;
    options.coords_per_box = static_cast<int>(coords_per_box);
    // Four box values and 4 keypoints of 2 coordinates make up the 12 values of a row.
    options.keypoint_count = 4;
    options.x_scale = options.y_scale = options.w_scale = options.h_scale = static_cast<float>(input_size);
    options.min_score = min_score;
    return options;
}

PoseDetectionModel::PoseDetectionModel(const std::string& model_path, int thread_count, float min_score)
    : runner_(std::make_unique<inference::ModelRunner>(model_path, thread_count)),
      anchors_(generate_ssd_anchors(pose_anchor_options())),
      decoder_(pose_decoder_options(min_score)) {
    check_model_shapes(*runner_, model_path,
                       {{1, input_size, input_size, 3}, {{1, anchor_count, coords_per_box}, {1, anchor_count, 1}}});
}

// Defined here because the header only declares ModelRunner, and unique_ptr needs the complete
// type to delete it.
PoseDetectionModel::~PoseDetectionModel() = default;

std::vector<Detection> PoseDetectionModel::detect(const cv::Mat& rgb_picture) {
    const LetterboxPadding padding = image_to_tensor(rgb_picture, whole_frame(), detector_input, runner_->input(0));
    // The tensor is changed in place, so this has to run once, after the picture is written and
    // before the model runs.
    to_signed_range(runner_->input(0));
    runner_->run();
    std::vector<Detection> bodies = weighted_non_max_suppression(
        decode_detections(runner_->output(0), runner_->output(1), anchors_, decoder_), min_suppression_threshold);
    // Up to here the boxes are relative to the padded square, so the padding measured for this
    // same picture is needed to bring them back to the frame.
    remove_letterbox(bodies, padding);
    return bodies;
}

bool PoseDetectionModel::runs_on_pool() const { return runner_->runs_on_pool(); }

}  // namespace corvalo::body_tracking
