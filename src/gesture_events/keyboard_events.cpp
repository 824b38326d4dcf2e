#include "gesture_events/keyboard_events.hpp"

#include <algorithm>
#include <optional>

#include "core/errors.hpp"
#include "hand_module/hand_landmark_detector.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

const std::string facing_camera = "facing_camera";
const NameSet keyboard_roles = {"dom_hand", "off_hand"};
constexpr const char* landmarks_key = "events/keyboard/landmarks";
constexpr const char* gestures_key = "events/keyboard/gestures";

// The configured landmark names, each once, in configuration order; every one a hand landmark.
std::vector<std::string> configured_landmarks() {
    std::vector<std::string> distinct;
    for (const auto& name : config_texts(landmarks_key)) {
        if (std::ranges::find(hand_landmark_names(), name) == hand_landmark_names().end()) {
            throw located(ValueError(std::string(landmarks_key) + ": the hand has no landmark \"" + name + "\""),
                          ConfigEditor::FILE_NAME, landmarks_key);
        }
        if (std::ranges::find(distinct, name) == distinct.end()) distinct.push_back(name);
    }
    return distinct;
}

// The optional separates "not read yet" from "read and empty": an empty configured array yields an
// empty set, which class_gestures returns without an error.
std::optional<NameSet>& stored_class_gestures() {
    static std::optional<NameSet> gestures;
    return gestures;
}

}  // namespace

EventClass KeyboardActiveEvent::event_class() {
    EventClass event_class;
    event_class.construct = [](const KeywordArguments&) { return std::make_shared<KeyboardActiveEvent>(); };
    event_class.trigger_types = {"move", "clear"};
    event_class.bodypart_types = keyboard_roles;
    return event_class;
}

KeyboardActiveEvent::KeyboardActiveEvent() : SimpleGestureEvent({facing_camera}, {"move", "clear"}, keyboard_roles) {
    const auto landmarks = configured_landmarks();
    for (const auto& role : keyboard_roles) {
        _gestures[role][facing_camera] = nullptr;
        _required_landmarks[role] = landmarks;
    }
}

// The slots play no part here, so the report that a gesture ended also leaves the event active.
// That lets update tell the keyboard that no hand is left, by sending an empty map.
void KeyboardActiveEvent::_check_state() { _state = true; }

void KeyboardActiveEvent::update() { _call_trigger("move", {get_landmarks()}); }

void KeyboardActiveEvent::force_deactivate() { _call_trigger("clear"); }

ActiveLandmarks KeyboardActiveEvent::get_landmarks() const {
    ActiveLandmarks landmarks;
    for (const auto& [role, names] : _required_landmarks) {
        const auto& gesture = _gestures.at(role).at(facing_camera);
        if (gesture == nullptr) continue;
        // Indexing creates the role's entry before a landmark is read. A live role therefore
        // appears even when no names are configured, while a role without a live gesture is absent
        // from the result.
        auto& fingertips = landmarks[role];
        const auto position = gesture->get_last_position();
        for (const auto& name : names) {
            // A gesture without a position takes the same error path as a missing landmark.
            const Coordinates* landmark = position ? position->get_landmark(name) : nullptr;
            if (landmark == nullptr || landmark->size() < 2) {
                throw RuntimeError("KeyboardActiveEvent: the position of " + gesture->get_bodypart_name() +
                                   " has no " + name + " landmark");
            }
            fingertips.insert({(*landmark)[0], (*landmark)[1], name});
        }
    }
    return landmarks;
}

void KeyboardClickEvent::initialise_class_gestures() {
    const auto names = config_texts(gestures_key);
    // Replaces the whole set. Events that already exist keep the slots they were built with.
    stored_class_gestures() = NameSet(names.begin(), names.end());
}

const NameSet& KeyboardClickEvent::class_gestures() {
    const auto& gestures = stored_class_gestures();
    if (!gestures) throw RuntimeError("KeyboardClickEvent: the keyboard's click gestures were not read at start-up");
    return *gestures;
}

EventClass KeyboardClickEvent::event_class() {
    EventClass event_class;
    event_class.construct = [](const KeywordArguments&) { return std::make_shared<KeyboardClickEvent>(); };
    event_class.trigger_types = {"click", "release"};
    event_class.bodypart_types = keyboard_roles;
    return event_class;
}

// class_gestures runs while the base class is being initialised, so construction fails at once if
// the set was not read.
KeyboardClickEvent::KeyboardClickEvent() : SimpleGestureEvent(class_gestures(), {"click", "release"}, keyboard_roles) {
    initialise_gestures();
}

// Clears the held flags without sending release. To have pending releases delivered, call
// force_deactivate first.
void KeyboardClickEvent::initialise_gestures() {
    for (const auto& role : keyboard_roles) {
        auto& slots = _gestures[role];
        auto& flags = _click_held[role];
        slots.clear();
        flags.clear();
        for (const auto& name : _gesture_types) {
            slots[name] = nullptr;
            flags[name] = false;
        }
    }
}

void KeyboardClickEvent::_check_state() {
    _state = false;
    for (const auto& role : keyboard_roles) {
        for (const auto& name : _gesture_types) {
            // The held flag keeps the event active once the slot is empty. Without it, the
            // gesture's end would switch the event off before update could send release.
            if (_gestures.at(role).at(name) != nullptr || _click_held.at(role).at(name)) _state = true;
        }
    }
}

// Trace for one gesture: live for two updates gives click, click; then the slot is empty but the
// flag is set, so the next update sends release and clears the flag; later updates send nothing.
void KeyboardClickEvent::update() {
    for (const auto& role : keyboard_roles) {
        for (const auto& name : _gesture_types) {
            const auto& gesture = _gestures.at(role).at(name);
            bool& click_held = _click_held.at(role).at(name);
            if (gesture != nullptr) {
                // Flags change before the trigger is called, so the record is already up to date
                // if the trigger function throws.
                click_held = true;
                _call_trigger("click", {role, name, gesture->get_time_held()});
            } else if (click_held) {
                click_held = false;
                _call_trigger("release", {role, name});
            }
        }
    }
}

// Goes by the flags alone, so a gesture that is still live is released too. A second call sends
// nothing, because the first one cleared the flags.
void KeyboardClickEvent::force_deactivate() {
    for (const auto& role : keyboard_roles) {
        for (const auto& name : _gesture_types) {
            bool& click_held = _click_held.at(role).at(name);
            if (!click_held) continue;
            click_held = false;
            _call_trigger("release", {role, name});
        }
    }
}

}  // namespace corvalo
