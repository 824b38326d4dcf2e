#pragma once
// What the exercise and extremity handler tests share: the handler test setting with extremity
// triggers in config.json, trigger functions kept by name, and a finish that runs the handler's
// queued desktop actions before the recorded calls are read.

#include <map>
#include <string>
#include <vector>

#include "handler_fixture.hpp"

namespace corvalo::testing {

// Two activated triggers and one that is not.
inline const char* const body_handler_triggers = R"({
    "left_hand_raised": {"activated": true, "landmark": "left_wrist", "coordinates": [120, 80]},
    "right_ankle_kick": {"activated": false, "landmark": "right_ankle", "coordinates": [320, 440]},
    "right_hand_raised": {"activated": true, "landmark": "right_wrist", "coordinates": [520, 80]}})";

class BodyHandlerTest : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        start_with_triggers(body_handler_triggers);
    }

    // A new view and registry on a configuration with these extremity triggers.
    void start_with_triggers(const std::string& triggers) {
        bound.clear();
        start();
        folder.write("config.json", R"({"general": {"view": {"window_name": "handlers"}},
                                        "body_gestures": {"extremity_triggers": )" +
                                        triggers + R"(, "exercises": {"equipment": {}, "no_equipment": {}}}})");
        Config::_reset();
        platform.clear_calls();
    }

    // The handler's function of that name, asked of the registry once.
    TriggerFunction& bound_function(const std::string& handler_name, const std::string& function_name) {
        auto found = bound.find(function_name);
        if (found == bound.end()) found = bound.emplace(function_name, function(handler_name, function_name)).first;
        return found->second;
    }

    // Drops the functions and the registry, so the handler runs what it queued and joins its worker.
    void finish() {
        bound.clear();
        handlers.reset();
    }

    // The keys and clicks sent so far.
    std::vector<recording::RecordedCall> inputs() const {
        std::vector<recording::RecordedCall> sent;
        for (const auto& call : platform.calls()) {
            if (std::holds_alternative<recording::ScanCodeSent>(call) ||
                std::holds_alternative<recording::ClickSent>(call)) {
                sent.push_back(call);
            }
        }
        return sent;
    }

    // The values sent to the overlay under its one keyword, in order.
    std::vector<Json> overlay_updates(const std::string& element, const std::string& keyword) const {
        std::vector<Json> values;
        for (const auto& update : view->updates) {
            if (update.name == element) values.push_back(update.args.at(keyword));
        }
        return values;
    }

    std::map<std::string, TriggerFunction> bound;
};

inline TriggerValue text(const char* value) { return std::string(value); }
inline TriggerValue whole(std::int64_t value) { return value; }

inline const recording::RecordedCall space_down = recording::ScanCodeSent{57, false, KeyDirection::down};
inline const recording::RecordedCall space_up = recording::ScanCodeSent{57, false, KeyDirection::up};
inline const recording::RecordedCall left_click = recording::ClickSent{MouseButton::left};
inline const recording::RecordedCall right_click = recording::ClickSent{MouseButton::right};

}  // namespace corvalo::testing
