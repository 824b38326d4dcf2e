#pragma once
// A small event class on SimpleGestureEvent for loader, mapper and mode tests.
//
// FakeClickEvent watches one gesture (`gesture_type`) for the role "hand". It is active while the
// gesture is held, fires "click" in its first update after the gesture began, and "release" when
// the gesture ends or the event is removed while the gesture is held. Every event writes its life to
// a shared journal: "tap#1 built", "tap#1 told pinch@Left", "tap#1 click", "tap#1 force_deactivate".

#include <memory>
#include <string>
#include <vector>

#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo::testing {

struct EventJournal {
    std::vector<std::string> lines;
    int events_built = 0;

    // The lines that contain `text`.
    std::vector<std::string> matching(const std::string& text) const;
};

class FakeClickEvent : public SimpleGestureEvent {
public:
    // Parameters: gesture_type (text), label (text, default "click").
    static EventClass event_class(std::shared_ptr<EventJournal> journal);

    FakeClickEvent(const std::string& gesture_type, const std::string& label, std::shared_ptr<EventJournal> journal);

    void update() override;
    void force_deactivate() override;
    void notify_gesture_activated(const std::shared_ptr<const Gesture>& gesture) override;
    void notify_gesture_deactivated(const std::shared_ptr<const Gesture>& gesture) override;

    const std::string& name() const { return name_; }

protected:
    void _check_state() override;

private:
    void write(const std::string& line) const { journal_->lines.push_back(name_ + " " + line); }
    bool held() const;

    std::string gesture_type_;
    std::shared_ptr<EventJournal> journal_;
    std::string name_;
    bool clicked_ = false;
};

}  // namespace corvalo::testing
