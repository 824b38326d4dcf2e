/*
 * Drives recognition frame by frame and keeps the indexes that link events, gestures and modules.
 * In a frame, modules yield new gestures, live gestures are retested, and the active events are
 * updated last, so they see the gestures as they stand after this frame. An event's place in
 * `_active_events` follows its `get_state`, which is read again after each notification and
 * update. Between frames, `switch_events` changes the events and then uses the gesture index to
 * find gestures, and through them modules, that are no longer needed.
 */
#include "core/model.hpp"

#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "core/errors.hpp"

namespace corvalo {

Model::Model(std::ostream& diagnostics) : _diagnostics(diagnostics) {}

void Model::add_module(const std::string& module_name, std::shared_ptr<Module> module) {
    _modules.insert_or_assign(module_name, std::move(module));
}

RawData Model::process_frame(const cv::Mat& frame) {
    RawData frame_data;
    _update_modules(frame_data, frame);
    // Gestures activated just above are updated here in the same frame, so they get their first
    // history entry before the events run, and may also end at once.
    _update_active_gestures();
    _update_active_events();
    return frame_data;
}

void Model::_update_modules(RawData& frame_data, const cv::Mat& frame) {
    GestureSet new_gestures;
    // With no modules the threaded branch runs too, but starts no worker.
    if (_modules.size() == 1) {
        _update_module(*_modules.begin()->second, new_gestures, frame_data, frame);
    } else {
        _thread_updating_modules(new_gestures, frame_data, frame);
    }
    for (const auto& gesture : new_gestures) _activate_gesture(gesture);
}

void Model::_thread_updating_modules(GestureSet& new_gestures, RawData& frame_data, const cv::Mat& frame) {
    struct ModuleWork {
        std::string module_name;
        std::shared_ptr<Module> module;
        RawData frame_data;
        GestureSet new_gestures;
        std::optional<std::string> error;  // some error kinds carry no message
    };
    // Sized before any thread starts because workers hold references to the elements. It is also
    // declared before the threads, so on an exception they are joined before their work is
    // destroyed.
    std::vector<ModuleWork> all_work(_modules.size());
    // jthreads join on the way out too, should starting a later worker fail.
    std::vector<std::jthread> all_threads;
    all_threads.reserve(_modules.size());
    // Must happen before the loop takes references into the vector, as growing it may move the
    // elements.
    if (_worker_frames.size() < _modules.size()) _worker_frames.resize(_modules.size());
    std::size_t index = 0;
    for (const auto& [name, module] : _modules) {
        ModuleWork& work = all_work[index];
        cv::Mat& copy = _worker_frames[index++];
        work.module_name = name;
        work.module = module;
        // Reuse last frame's buffer unless a detector kept a reference to it.
        if (copy.u != nullptr && copy.u->refcount > 1) copy = cv::Mat();
        // Each worker gets its own pixels, so a module that alters its image cannot disturb the
        // others.
        frame.copyTo(copy);
        all_threads.emplace_back([&work, &copy] {
            try {
                _update_module(*work.module, work.new_gestures, work.frame_data, copy);
            } catch (const std::exception& error) {
                // An exception leaving a thread's function would end the whole program, so it is
                // kept as text for the calling thread.
                work.error = error.what();
            } catch (...) {
                work.error = "unknown error";
            }
        });
    }
    for (auto& thread : all_threads) thread.join();

    for (const auto& work : all_work) {
        if (work.error) {
            _diagnostics << "Error while updating the " << work.module_name << " module: " << *work.error << '\n';
        }
    }
    // All workers have been joined, so merging needs no lock. A module that threw adds no
    // gestures, since they are inserted only after its update returns, but landmarks it had
    // already written are still combined.
    for (const auto& work : all_work) new_gestures.insert(work.new_gestures.begin(), work.new_gestures.end());
    for (const auto& work : all_work) frame_data.combine(work.frame_data);
}

void Model::_update_module(Module& module, GestureSet& new_gestures, RawData& module_frame_data,
                           const cv::Mat& frame) {
    auto gestures = module.update_and_get_activated_gestures(module_frame_data, frame);
    new_gestures.insert(gestures.begin(), gestures.end());
}

void Model::_update_active_gestures() {
    // Ended gestures are collected first because `_deactivate_gesture` erases from the set being
    // walked. It also means every gesture is updated before any event hears of an end.
    std::vector<std::shared_ptr<Gesture>> to_end;
    for (const auto& gesture : _active_gestures) {
        if (!gesture->update()) to_end.push_back(gesture);
    }
    for (const auto& gesture : to_end) _deactivate_gesture(gesture);
}

void Model::_update_active_events() {
    std::vector<std::shared_ptr<GestureEvent>> to_drop;
    for (const auto& event : _active_events) {
        event->update();
        if (!event->get_state()) to_drop.push_back(event);
    }
    for (const auto& event : to_drop) _active_events.erase(event);
}

void Model::_activate_gesture(const std::shared_ptr<Gesture>& gesture) {
    _active_gestures.insert(gesture);
    _notify_events_using(gesture, &GestureEvent::notify_gesture_activated);
}

void Model::_deactivate_gesture(const std::shared_ptr<Gesture>& gesture) {
    _active_gestures.erase(gesture);
    _notify_events_using(gesture, &GestureEvent::notify_gesture_deactivated);
}

void Model::_notify_events_using(const std::shared_ptr<Gesture>& gesture, GestureNotification notify) {
    const auto it = _gesture_to_events.find(gesture->get_name());
    if (it == _gesture_to_events.end()) return;
    for (const auto& event : it->second) {
        ((*event).*notify)(gesture);
        // This changes only `_active_events`, so the event set being walked stays intact.
        _update_event_state(event);
    }
}

void Model::_update_event_state(const std::shared_ptr<GestureEvent>& event) {
    if (event->get_state()) {
        _active_events.insert(event);
    } else {
        _active_events.erase(event);
    }
}

void Model::switch_events(const std::set<std::string>& events_to_remove, const NamedEvents& events_to_add) {
    // Removing before adding lets one name appear in both arguments, which replaces that event.
    // Unused gestures are sought only after both steps, so a gesture shared by an old and a new
    // event stays with its module.
    for (const auto& name : events_to_remove) _remove_event(name);
    for (const auto& [name, event] : events_to_add) _add_event(name, event);

    // Names are copied out because `remove_gesture` erases from the index this loop walks.
    std::vector<std::string> unused;
    for (const auto& [name, events] : _gesture_to_events) {
        if (events.empty()) unused.push_back(name);
    }
    for (const auto& name : unused) {
        // A name that no module holds (no definition, or its module was dropped) only leaves the index.
        if (_gesture_to_module.contains(name)) {
            remove_gesture(name);
        } else {
            _gesture_to_events.erase(name);
        }
    }
}

void Model::remove_all_events(std::ostream& errors) {
    // `_remove_event` erases from `_events`, so the loop below needs its own list of names. Unlike
    // `switch_events`, this leaves gestures and modules in place.
    std::vector<std::string> held;
    for (const auto& name : std::views::keys(_events)) held.push_back(name);
    for (const auto& name : held) {
        try {
            _remove_event(name);
        } catch (const std::exception& error) {
            errors << "While removing the event " << name << ": " << error.what() << '\n';
        }
    }
}

void Model::_remove_event(const std::string& event_name) {
    const auto it = _events.find(event_name);
    if (it == _events.end()) {
        throw RuntimeError("attempt to remove an event to the module that has not been added: " + event_name);
    }
    // This copy keeps the event alive after its entry in `_events` is erased.
    const auto event = it->second;
    _events.erase(it);
    event->force_deactivate();
    _active_events.erase(event);
    for (const auto& gesture_name : event->get_all_used_gestures()) {
        const auto entry = _gesture_to_events.find(gesture_name);
        // The set may be left empty on purpose: that is how `switch_events` recognises a gesture
        // that no event uses.
        if (entry != _gesture_to_events.end()) entry->second.erase(event);
    }
}

void Model::_add_event(const std::string& event_name, const std::shared_ptr<GestureEvent>& event) {
    if (_events.contains(event_name)) {
        throw RuntimeError("attempt to add an event to the module that has already been added: " + event_name);
    }
    _events.emplace(event_name, event);
    for (const auto& gesture_name : event->get_all_used_gestures()) _gesture_to_events[gesture_name].insert(event);
    // Gestures already live were announced before this event joined, so it is told of them now.
    // They are not filtered by name; the event must ignore those that do not fit.
    for (const auto& gesture : _active_gestures) event->notify_gesture_activated(gesture);
    _update_event_state(event);
}

void Model::add_gesture(const std::string& module_name, const std::string& gesture_name,
                        const PrimitiveSet& primitives) {
    const auto module = _modules.find(module_name);
    if (module == _modules.end()) {
        throw RuntimeError(module_name + " module not found. Attempt to add a gesture " + gesture_name +
                           " to invalid module");
    }
    // The first module to take a name keeps it, and the new primitives are ignored. As the module
    // is looked up earlier, an unknown module fails even for a held name.
    if (_gesture_to_module.contains(gesture_name)) return;
    module->second->add_gesture(gesture_name, primitives);
    // Recorded only after the module has accepted the gesture, so a throw there leaves the index
    // unchanged.
    _gesture_to_module.emplace(gesture_name, module_name);
}

void Model::remove_gesture(const std::string& gesture_name) {
    const auto held = _gesture_to_module.find(gesture_name);
    if (held == _gesture_to_module.end()) {
        throw RuntimeError("Attempt to remove a gesture that has not been added to the Module: " + gesture_name);
    }
    // A copy is needed: `erase_if` below destroys the entry `held` points to while still comparing
    // against this name.
    const std::string module_name = held->second;
    auto& module = _modules.at(module_name);
    module->remove_gesture(gesture_name);
    if (module->get_currently_used_primitives().empty()) {
        _modules.erase(module_name);
        std::erase_if(_gesture_to_module, [&](const auto& entry) { return entry.second == module_name; });
    }
    // Does nothing if the module was dropped above. A live gesture of this name stays in
    // `_active_gestures` until its own test fails, and its end then finds no index entry unless
    // the name has been added again.
    _gesture_to_module.erase(gesture_name);
    _gesture_to_events.erase(gesture_name);
}

}  // namespace corvalo
