/*
 * Logs each update, forced deactivation and gesture notification, and derives the active state
 * from the gestures held and a drop flag.
 */
#include "support/fake_event.hpp"

#include <algorithm>

namespace corvalo::testing {
namespace {

std::string describe(const Gesture& gesture) {
    return gesture.get_name() + "@" + gesture.get_bodypart_name() + " frames=" + std::to_string(gesture.get_frames_held());
}

}  // namespace

FakeEvent::FakeEvent(std::string label, NameSet gesture_types, std::shared_ptr<CallLog> log)
    : GestureEvent(std::move(gesture_types), {}, {}), label_(std::move(label)), log_(std::move(log)) {}

void FakeEvent::update() {
    std::string line = "update";
    for (const auto& gesture : held_) line += " " + gesture->get_name() + "=" + std::to_string(gesture->get_frames_held());
    log(line);
    // The request works once, but `dropped_` lasts until a watched gesture is activated, even
    // while gestures are still held.
    if (drop_on_next_update) {
        dropped_ = true;
        drop_on_next_update = false;
    }
}

bool FakeEvent::get_state() const { return !dropped_ && (active_without_gestures || !held_.empty()); }

void FakeEvent::force_deactivate() { log("force_deactivate"); }

void FakeEvent::notify_gesture_activated(const std::shared_ptr<const Gesture>& gesture) {
    log("activated " + describe(*gesture));
    // An unwatched gesture is logged, yet it is neither held nor able to end a drop.
    if (!_gesture_types.contains(gesture->get_name())) return;
    held_.push_back(gesture);
    dropped_ = false;
}

void FakeEvent::notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture) {
    log("deactivated " + describe(*gesture));
    // Compares pointers, so only the same gesture object that was activated is removed; one not
    // held changes nothing.
    std::erase(held_, gesture);
}

}  // namespace corvalo::testing
