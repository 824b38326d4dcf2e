/*
 * Finds palms by running one model on the whole picture. The constructor loads the model, builds
 * the anchors and checks the tensor shapes; each detection then fills the input tensor, runs the
 * model, decodes its two outputs, merges overlaps and maps the result back to the frame. The input
 * and output tensors belong to the one runner, so calls on the same object must not overlap.
 */
#include "hand_module/tracking/palm_detector.hpp"

#include "hand_module/tracking/image_to_tensor.hpp"
#include "hand_module/tracking/letterbox_removal.hpp"
#include "hand_module/tracking/model_shape_check.hpp"
#include "hand_module/tracking/non_max_suppression.hpp"

namespace corvalo::hand_tracking {
namespace {

constexpr int input_size = 192;
// Must equal the number of anchors generated from palm_anchor_options(): 24 x 24 cells with 2 each
// and 12 x 12 with 6 each, 1152 + 864.
constexpr std::size_t anchor_count = 2016;
constexpr float min_suppression_threshold = 0.3f;
constexpr TensorLayout palm_input{input_size, input_size, true, TensorBorder::zero};

}  // namespace

PalmDetectionModel::PalmDetectionModel(const std::string& model_path, int thread_count, float min_score,
                                       inference::Runtime runtime)
    : runner_(std::make_unique<inference::ModelRunner>(model_path, thread_count, inference::PoolUse::where_it_pays,
                                                       runtime)),
      anchors_(generate_ssd_anchors(palm_anchor_options())) {
    check_model_shapes(*runner_, model_path,
                       {{1, input_size, input_size, 3}, {{1, anchor_count, 18}, {1, anchor_count, 1}}});
    decoder_.min_score = min_score;
}

PalmDetectionModel::~PalmDetectionModel() = default;

std::vector<Detection> PalmDetectionModel::detect(const cv::Mat& rgb_picture) {
    const LetterboxPadding padding = image_to_tensor(rgb_picture, whole_frame(), palm_input, runner_->input(0));
    runner_->run();
    std::vector<Detection> palms = weighted_non_max_suppression(
        decode_detections(runner_->output(0), runner_->output(1), anchors_, decoder_), min_suppression_threshold);
    // Needs the padding of this same picture, as it depends on the picture's shape.
    remove_letterbox(palms, padding);
    return palms;
}

}  // namespace corvalo::hand_tracking
