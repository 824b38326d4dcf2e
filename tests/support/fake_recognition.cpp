/*
 * Feeds scripted primitive states through the normal detector and position interfaces, with no
 * image analysis. The module kind ties the parts together: its detector turns the shared scene
 * into landmarks, and its position class turns those landmarks back into states. The scene is
 * shared and not copied, so a test can change it between frames and read the detection count
 * afterwards.
 */
#include "support/fake_recognition.hpp"

#include "core/errors.hpp"
#include "core/landmark_detector.hpp"

namespace corvalo::testing {
namespace {

class FakeDetector : public LandmarkDetector {
public:
    FakeDetector(std::shared_ptr<FakeScene> scene, std::set<std::string> bodyparts)
        : scene_(std::move(scene)), bodyparts_(std::move(bodyparts)) {}

    void get_raw_data(RawData& raw_data, const cv::Mat& image) override {
        ++scene_->detections;
        // Only the address is kept, which does not keep the pixels alive; it serves for comparing
        // with another image's data pointer.
        scene_->last_image_pixels = image.data;
        // Further landmarks are written only for a body part that is shown here and belongs to
        // this detector's names; an entry for a hidden part has no effect.
        for (const auto& [bodypart, primitives] : scene_->bodyparts) {
            if (!bodyparts_.contains(bodypart)) continue;
            for (const auto& [name, state] : primitives) raw_data.add_landmark(bodypart, name, {state ? 1.0 : 0.0, 0.0});
            const auto extra = scene_->landmarks.find(bodypart);
            if (extra == scene_->landmarks.end()) continue;
            for (const auto& [name, coordinates] : extra->second) raw_data.add_landmark(bodypart, name, coordinates);
        }
        if (!scene_->failure.empty()) throw RuntimeError(scene_->failure);
    }

private:
    std::shared_ptr<FakeScene> scene_;
    std::set<std::string> bodyparts_;
};

}  // namespace

FakePosition::FakePosition(std::shared_ptr<const BodypartData> landmarks, const UsedPrimitives& used_primitives)
    : landmarks_(std::move(landmarks)) {
    // A given set is taken as it is, even when it is empty; only an absent one falls back to the
    // landmark names.
    if (used_primitives) {
        used_ = *used_primitives;
    } else if (landmarks_) {
        for (const auto& entry : *landmarks_) used_.insert(entry.first);
    }
}

PrimitiveState FakePosition::get_primitive(const std::string& name) const {
    const Coordinates* landmark = get_landmark(name);
    if (landmark == nullptr) return std::nullopt;
    // Every x other than zero counts as true, so a further landmark at x 0.3 also reads as a true
    // primitive of its name.
    return (*landmark)[0] != 0.0;
}

const Coordinates* FakePosition::get_landmark(const std::string& name) const {
    return landmarks_ ? landmarks_->find(name) : nullptr;
}

ModuleKind fake_module_kind(std::shared_ptr<FakeScene> scene, FakeKindOptions options) {
    ModuleKind kind;
    kind.position_class = position_class<FakePosition>();
    kind.gesture_class = [bound = options.history_bound, clock = options.clock](
                             const std::string& name, PositionChecker checker, std::shared_ptr<PositionTracker> tracker) {
        return std::make_shared<Gesture>(name, std::move(checker), std::move(tracker), bound, clock);
    };
    // Each call builds a new detector on the same scene, so the detection count adds up over all
    // of them.
    kind.landmark_detector_class = [scene, bodyparts = options.tracker_names] {
        return std::make_unique<FakeDetector>(scene, bodyparts);
    };
    kind.tracker_names = options.tracker_names;
    return kind;
}

}  // namespace corvalo::testing
