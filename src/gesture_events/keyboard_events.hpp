#pragma once
// The in-air keyboard's events.
//
// KeyboardActiveEvent hands the keyboard the configured fingertips (events/keyboard/landmarks) of
// each hand role ("dom_hand", "off_hand") whose gesture "facing_camera" is live, through "move", in
// every frame from its first report on; its removal calls "clear". KeyboardClickEvent watches the
// click gestures of events/keyboard/gestures on both roles: "click" (role, gesture, seconds held)
// in every frame a gesture is live, "release" (role, gesture) once in the frame it ends, and a
// "release" for every click still held when the event is removed.

#include <map>
#include <string>
#include <vector>

#include "gesture_events/gesture_events.hpp"
#include "gesture_events/simple_gesture_event.hpp"

namespace corvalo {

class KeyboardActiveEvent : public SimpleGestureEvent {
public:
    // No parameters.
    static EventClass event_class();

    // Reads events/keyboard/landmarks: an array of hand landmark names (ConfigPathError when missing,
    // TypeError for another value, ValueError naming a name that the hand does not store).
    KeyboardActiveEvent();

    // Calls move with get_landmarks, once.
    void update() override;
    // Calls clear, once.
    void force_deactivate() override;

    // For each role whose facing_camera gesture is live, one (x, y, name) per distinct configured
    // name, from the gesture's newest position. A position lacking a landmark fails with RuntimeError.
    ActiveLandmarks get_landmarks() const;

protected:
    // True from the first report on.
    void _check_state() override;

private:
    std::map<std::string, std::vector<std::string>> _required_landmarks;
};

class KeyboardClickEvent : public SimpleGestureEvent {
public:
    // No parameters.
    static EventClass event_class();

    // Reads the class-wide gesture set from events/keyboard/gestures (an array of gesture names;
    // ConfigPathError when missing, TypeError for another value). Called once at start-up, before
    // any KeyboardClickEvent is built; calling it again reads the configuration again.
    static void initialise_class_gestures();
    // The class-wide gesture set; RuntimeError before initialise_class_gestures.
    static const NameSet& class_gestures();

    KeyboardClickEvent();

    // For each role and gesture: click while the gesture is live, release once after it ended.
    void update() override;
    // Sends release for every click still held, so no key stays clicked.
    void force_deactivate() override;

    // Fresh slots (none) and click-held flags (false) for every role and gesture name.
    void initialise_gestures();

protected:
    // Active while a slot is live or a click-held flag is set.
    void _check_state() override;

private:
    std::map<std::string, std::map<std::string, bool>> _click_held;
};

}  // namespace corvalo
