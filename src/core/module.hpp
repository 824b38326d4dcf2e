#pragma once
// Module: the recogniser of one kind of body part, with its detector, trackers and factories.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include <opencv2/core.hpp>

#include "core/errors.hpp"
#include "core/gesture.hpp"
#include "core/gesture_factory.hpp"
#include "core/landmark_detector.hpp"
#include "core/position.hpp"
#include "core/position_tracker.hpp"
#include "core/primitive.hpp"
#include "core/raw_data.hpp"

namespace corvalo {

// Sets of live gestures and of factories, by identity.
using GestureSet = std::unordered_set<std::shared_ptr<Gesture>>;
using FactorySet = std::unordered_set<std::shared_ptr<GestureFactory>>;

// Builds a module's landmark detector; the slow step of creating a module.
using LandmarkDetectorClass = std::function<std::unique_ptr<LandmarkDetector>()>;

// What makes one kind of module: the classes it plugs in and its body part names. The defaults are
// the abstract base's: its position and detector classes fail with NotImplementedError.
struct ModuleKind {
    PositionClass position_class = [](std::shared_ptr<const BodypartData>, const UsedPrimitives&)
        -> std::shared_ptr<const Position> { throw NotImplementedError(); };
    GestureClass gesture_class = corvalo::gesture_class<Gesture>();
    LandmarkDetectorClass landmark_detector_class = []() -> std::unique_ptr<LandmarkDetector> {
        throw NotImplementedError();
    };
    std::set<std::string> tracker_names;
    // The class's one-time set-up, run before anything else of a new module.
    std::function<void()> pre_initialize;
};

// Runs the one-time set-up hook of module class M unless M's own flag says it ran, then sets that
// flag. Each class has a flag of its own; the main thread calls this, never during a frame.
template <typename M>
void pre_initialize_class() {
    if (M::_pre_initialized) return;
    M::_do_pre_initiaization();
    M::_pre_initialized = true;
}

class Module {
public:
    // The kind's one-time class set-up (Module's own when it gives none), then one tracker per
    // tracker name, then the detector. A new module holds no gesture and is inactive.
    explicit Module(ModuleKind kind = {});
    virtual ~Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The gestures that began in this frame. An inactive module returns at once without detecting.
    // Errors of the detector, trackers and factories pass through.
    GestureSet update_and_get_activated_gestures(RawData& frame_data, const cv::Mat& image);

    // Holds the gesture and makes the module active, also for a gesture without primitives. The
    // name must not be held already.
    void add_gesture(const std::string& gesture_name, const PrimitiveSet& primitives);

    // Drops the gesture (MissingKeyError for a name not held). When no used primitive is left, the
    // trackers are reset and the module becomes inactive.
    void remove_gesture(const std::string& gesture_name);

    // A new set of the primitive names the held gestures require.
    PrimitiveNames get_currently_used_primitives() const;

    // Resets every tracker.
    void reset();

    // The class's one-time set-up; a concrete module class has its own flag and operation of this
    // name. It may also be called before any module of the class exists.
    static void pre_initialize() { pre_initialize_class<Module>(); }
    // The hook for costly one-time set-up of a module class; none is needed, so it does nothing.
    static void _do_pre_initiaization() {}
    static inline bool _pre_initialized = false;

private:
    GestureSet _update_trackers_and_factories(RawData& raw_data);
    FactorySet _get_factories_to_update(const PrimitiveNames& changed_primitives) const;

    GestureClass _gesture_class;
    std::map<std::string, FactorySet> _primitive_to_gesture_factories;
    std::map<std::string, std::shared_ptr<GestureFactory>> _gesture_name_to_factory;
    std::map<std::string, std::shared_ptr<PositionTracker>> _position_trackers;
    std::unique_ptr<LandmarkDetector> _landmark_detector;
    bool _active = false;
};

}  // namespace corvalo
