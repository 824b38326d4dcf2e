#pragma once
// Small fake module kinds for engine tests: no model files, primitive states scripted per frame.
//
// A FakeScene says what the detector "sees": body part -> primitive name -> state. The detector
// stores each as a landmark whose x is 1 (true) or 0 (false); FakePosition reads a primitive's state
// back from the landmark of that name, and has none for a primitive without a landmark. Its hand
// measures are taken over the scene's further landmarks, as a hand position's are.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/clock.hpp"
#include "core/gesture.hpp"
#include "core/module.hpp"
#include "core/position.hpp"
#include "hand_module/hand_measures.hpp"

namespace corvalo::testing {

struct FakeScene {
    std::map<std::string, std::map<std::string, bool>> bodyparts;
    // Further landmarks written for a shown body part: body part -> landmark name -> coordinates.
    std::map<std::string, std::map<std::string, Coordinates>> landmarks;
    // Set: the detector writes its landmarks and then throws a RuntimeError with this text.
    std::string failure;
    // Filled by the detector: how often it ran and the pixels of the last image it saw.
    int detections = 0;
    const unsigned char* last_image_pixels = nullptr;

    void show(const std::string& bodypart, std::map<std::string, bool> primitives) {
        bodyparts[bodypart] = std::move(primitives);
    }
    void hide(const std::string& bodypart) { bodyparts.erase(bodypart); }
};

class FakePosition : public Position, public HandMeasures {
public:
    // Without a used set, uses every primitive it has a landmark for.
    FakePosition(std::shared_ptr<const BodypartData> landmarks, const UsedPrimitives& used_primitives);

    PrimitiveState get_primitive(const std::string& name) const override;
    const Coordinates* get_landmark(const std::string& name) const override;
    const PrimitiveNames& get_primitives_names() const override { return used_; }

private:
    std::shared_ptr<const BodypartData> landmarks_;
    PrimitiveNames used_;
};

struct FakeKindOptions {
    std::set<std::string> tracker_names = {"Left", "Right"};
    HistoryBound history_bound = std::nullopt;
    std::shared_ptr<const Clock> clock = steady_clock();
};

// A module kind whose detector reports what `scene` shows for its tracker names.
ModuleKind fake_module_kind(std::shared_ptr<FakeScene> scene, FakeKindOptions options = {});

}  // namespace corvalo::testing
