#pragma once
// FakeEvent: an event that is active while it holds a watched gesture and logs every call it gets.

#include <memory>
#include <string>
#include <vector>

#include "core/gesture_event.hpp"

namespace corvalo::testing {

// Lines such as "tap activated pinch@Right frames=0", "tap update pinch=1", "tap force_deactivate".
using CallLog = std::vector<std::string>;

class FakeEvent : public GestureEvent {
public:
    FakeEvent(std::string label, NameSet gesture_types, std::shared_ptr<CallLog> log);

    // Active with no gesture held (like an exercise event).
    bool active_without_gestures = false;
    // The next update makes the event inactive until a notification comes.
    bool drop_on_next_update = false;

    void set_trigger_functions(const TriggerFunctions&) override {}
    void set_bodypart_names(const BodypartNames&) override {}
    void update() override;
    bool get_state() const override;
    void force_deactivate() override;
    void notify_gesture_activated(const std::shared_ptr<const Gesture>& gesture) override;
    void notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture) override;

    const std::vector<std::shared_ptr<const Gesture>>& held() const { return held_; }

private:
    void log(const std::string& line) const { log_->push_back(label_ + " " + line); }

    std::string label_;
    std::shared_ptr<CallLog> log_;
    std::vector<std::shared_ptr<const Gesture>> held_;
    bool dropped_ = false;
};

}  // namespace corvalo::testing
