/*
 * Implements an event whose whole life can be read back from a journal. The factory hands one
 * shared journal to each event it constructs, and the counter in that journal numbers them.
 * Activation notices reach the base class, which keeps the gesture table; held() reads the watched
 * slot of that table, and the state check and both release paths rest on it.
 */
#include "support/fake_event_classes.hpp"

namespace corvalo::testing {

std::vector<std::string> EventJournal::matching(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& line : lines) {
        if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
}

EventClass FakeClickEvent::event_class(std::shared_ptr<EventJournal> journal) {
    EventClass event_class;
    event_class.parameters = {{"gesture_type", shape::text(), std::nullopt}, {"label", shape::text(), Json("click")}};
    event_class.construct = [journal](const KeywordArguments& args) {
        return std::make_shared<FakeClickEvent>(args.text("gesture_type"), args.text("label"), journal);
    };
    event_class.trigger_types = {"click", "release"};
    event_class.bodypart_types = NameSet{"hand"};
    return event_class;
}

// The journal member is declared before the name, so it is already set when the name takes the
// next number from it. With label "tap" and a fresh journal the first name is "tap#1".
FakeClickEvent::FakeClickEvent(const std::string& gesture_type, const std::string& label,
                               std::shared_ptr<EventJournal> journal)
    : SimpleGestureEvent({gesture_type}, {"click", "release"}, {"hand"}),
      gesture_type_(gesture_type),
      journal_(std::move(journal)),
      name_(label + "#" + std::to_string(++journal_->events_built)) {
    // held() looks the slot up with at(), which throws on a missing key, so the slot exists and is
    // null from the start.
    _gestures["hand"][gesture_type_] = nullptr;
    write("built");
}

bool FakeClickEvent::held() const { return _gestures.at("hand").at(gesture_type_) != nullptr; }

void FakeClickEvent::_check_state() { _state = held(); }

void FakeClickEvent::update() {
    // One click per hold: the flag stays set over later updates until notify_gesture_deactivated
    // sees the hold end.
    if (clicked_) return;
    clicked_ = true;
    write("click");
    _call_trigger("click");
}

void FakeClickEvent::force_deactivate() {
    write("force_deactivate");
    if (held()) _call_trigger("release");
}

void FakeClickEvent::notify_gesture_activated(const std::shared_ptr<const Gesture>& gesture) {
    write("told " + gesture->get_name() + "@" + gesture->get_bodypart_name());
    SimpleGestureEvent::notify_gesture_activated(gesture);
}

void FakeClickEvent::notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture) {
    // Taken before the base call, which may change the slot. Only a change from held to not held
    // releases, so a notice that leaves the slot as it was writes and fires nothing.
    const bool was_held = held();
    SimpleGestureEvent::notify_gesture_deactivated(gesture);
    if (was_held && !held()) {
        clicked_ = false;
        write("release");
        _call_trigger("release");
    }
}

}  // namespace corvalo::testing
