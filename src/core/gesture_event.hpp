#pragma once
// GestureEvent: the abstract consumer of gestures that the engine notifies and updates.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/gesture.hpp"
#include "core/trigger_function.hpp"

namespace corvalo {

using NameSet = std::set<std::string>;
// Body part name ("Left", "Right", "head", "body") -> the role it plays for an event.
using BodypartNames = std::map<std::string, std::string>;

// The abstract operations fail with NotImplementedError; force_deactivate does nothing by default.
class GestureEvent {
public:
    GestureEvent(NameSet gesture_types, NameSet event_trigger_types, NameSet bodypart_types);
    virtual ~GestureEvent() = default;
    GestureEvent(const GestureEvent&) = delete;
    GestureEvent& operator=(const GestureEvent&) = delete;

    // Binds the trigger functions; called once right after construction.
    virtual void set_trigger_functions(const TriggerFunctions& funcs);
    // Tells the event which body part plays which role; called once after set_trigger_functions.
    virtual void set_bodypart_names(const BodypartNames& bodypart_names);
    // Checks the firing conditions; called once per frame while get_state is true.
    virtual void update();
    // True while the event is active; no side effects.
    virtual bool get_state() const;
    // Finishes what must not be left half done when the event leaves the engine.
    virtual void force_deactivate() {}
    // A gesture has started or ended; one that does not fit the event is ignored. May come before
    // the gesture's first update.
    virtual void notify_gesture_activated(const std::shared_ptr<const Gesture>& gesture);
    virtual void notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture);

    const NameSet& get_all_used_gestures() const { return _gesture_types; }
    const NameSet& get_event_trigger_types() const { return _event_trigger_types; }
    const NameSet& get_bodypart_types() const { return _bodypart_types; }

protected:
    const NameSet _gesture_types;
    const NameSet _event_trigger_types;
    const NameSet _bodypart_types;
};

}  // namespace corvalo
