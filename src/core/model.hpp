#pragma once
// Model: the recognition engine. Runs the modules on each frame, keeps the live gestures and the
// active events, and switches events and gestures between frames.

#include <iostream>
#include <map>
#include <memory>
#include <ranges>
#include <string>
#include <unordered_set>
#include <vector>

#include <opencv2/core.hpp>

#include "core/gesture_event.hpp"
#include "core/module.hpp"
#include "core/ordered_map.hpp"
#include "core/primitive.hpp"
#include "core/raw_data.hpp"

namespace corvalo {

using EventSet = std::unordered_set<std::shared_ptr<GestureEvent>>;
// New events by event name, added in this order.
using NamedEvents = OrderedMap<std::string, std::shared_ptr<GestureEvent>>;

class Model {
public:
    // Errors of module worker threads are written to `diagnostics`.
    explicit Model(std::ostream& diagnostics = std::cerr);

    // Files the module under the name (replacing one held under it); module order is this order.
    void add_module(const std::string& module_name, std::shared_ptr<Module> module);

    // The held module names in module order: a read-only view that follows later changes.
    auto get_module_names() const { return std::views::keys(_modules); }

    // One recognition pass: modules (inline for one, a worker thread each for two or more), new
    // gestures, live gestures, active events. Returns the frame's landmarks. Errors on the main
    // thread pass through; a worker's error is written to the diagnostics and ends only its part.
    RawData process_frame(const cv::Mat& frame);

    // Removes the named events (force_deactivate first), adds the new ones (each told of every live
    // gesture), then drops the gestures no event uses. Fails with RuntimeError on a name to remove
    // that is not held or a name to add that is; what was done before stays done.
    void switch_events(const std::set<std::string>& events_to_remove, const NamedEvents& events_to_add);

    // Removes every held event, each once (force_deactivate first), going on past one whose removal
    // fails; each failure is written to `errors`. For ending a run after an error, when the held
    // events need not be any mode's list.
    void remove_all_events(std::ostream& errors);

    // Gives the named module a gesture to look for; a gesture name already held changes nothing.
    // Fails with RuntimeError when the module is not held.
    void add_gesture(const std::string& module_name, const std::string& gesture_name, const PrimitiveSet& primitives);

    // Takes the gesture from its module and drops the module, with every gesture it still held, when
    // it has no used primitive left. Fails with RuntimeError for a gesture that is not held.
    void remove_gesture(const std::string& gesture_name);

private:
    void _update_modules(RawData& frame_data, const cv::Mat& frame);
    void _thread_updating_modules(GestureSet& new_gestures, RawData& frame_data, const cv::Mat& frame);
    static void _update_module(Module& module, GestureSet& new_gestures, RawData& module_frame_data,
                               const cv::Mat& frame);
    void _update_active_gestures();
    void _update_active_events();
    void _activate_gesture(const std::shared_ptr<Gesture>& gesture);
    void _deactivate_gesture(const std::shared_ptr<Gesture>& gesture);
    using GestureNotification = void (GestureEvent::*)(const std::shared_ptr<const Gesture>&);
    // Passes the gesture to each event that uses it, then files the event by its new state.
    void _notify_events_using(const std::shared_ptr<Gesture>& gesture, GestureNotification notify);
    void _update_event_state(const std::shared_ptr<GestureEvent>& event);
    void _remove_event(const std::string& event_name);
    void _add_event(const std::string& event_name, const std::shared_ptr<GestureEvent>& event);

    std::ostream& _diagnostics;
    OrderedMap<std::string, EventSet> _gesture_to_events;
    std::map<std::string, std::string> _gesture_to_module;
    GestureSet _active_gestures;
    EventSet _active_events;
    std::map<std::string, std::shared_ptr<GestureEvent>> _events;
    OrderedMap<std::string, std::shared_ptr<Module>> _modules;
    // The workers' frame copies, one per module position, kept so each frame copies without allocating.
    std::vector<cv::Mat> _worker_frames;
};

}  // namespace corvalo
