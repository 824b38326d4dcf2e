#pragma once
// The threaded scan-code output of the exercise and extremity handlers: Keyboard (key press, key
// down, key up of a named key) and Clicker (left and right click). Each operation queues its
// action on the handler's worker thread and returns at once; the worker runs the actions in call
// order, so a key-up never overtakes its key-down, and the input's waits never hold the caller.

#include <optional>
#include <string>

#include "gesture_event_handlers/action_worker.hpp"
#include "gesture_event_handlers/directx_actions_held_keys.hpp"
#include "gesture_event_handlers/diagnostic_lines.hpp"
#include "platform/scan_code_input.hpp"

namespace corvalo {

class Platform;

namespace directx_actions {

class Keyboard {
public:
    // Both must outlive the object; `input` is used only on the worker's thread.
    Keyboard(ScanCodeInput& input, ActionWorker& worker);

    // The full press of `key` (about 0.3 s on the worker). An absent key is refused on the worker
    // with a diagnostic line; a name outside the key table sends nothing.
    void key_press(const std::optional<std::string>& key);
    void key_down(const std::optional<std::string>& key);
    void key_up(const std::optional<std::string>& key);

private:
    using KeyOperation = void (ScanCodeInput::*)(const std::string&);
    void _run_thread(const std::string& action_name, KeyOperation method, const std::optional<std::string>& key);

    ScanCodeInput& _input;
    ActionWorker& _worker;
};

class Clicker {
public:
    Clicker(ScanCodeInput& input, ActionWorker& worker);

    void left_click();
    void right_click();

private:
    // Runs on the worker: "left" clicks the left button, any other text the right one.
    void _click(const std::string& click = "left");

    ScanCodeInput& _input;
    ActionWorker& _worker;
};

// One handler's keyboard and clicker on one worker. An action that fails lets up every key that
// the worker's actions left down. Destroying it runs every queued action and joins the worker, so
// it must go before the platform does.
class ScanCodeActions {
public:
    // The devices must outlive the object; the arrow keys' scan codes are read here, on the caller.
    ScanCodeActions(ScanCodeDevice& device, Pointer& pointer, Sleeper& sleeper, const std::string& owner,
                    DiagnosticLines& diagnostics);
    ScanCodeActions(Platform& platform, const std::string& owner, DiagnosticLines& diagnostics);

    Keyboard& keyboard() { return _keyboard; }
    Clicker& clicker() { return _clicker; }

    // Queues the action when it is one whole action ("key_press", "left_click", "right_click") and
    // says whether it was; "key_down" and other names are left to the caller.
    bool one_shot_action(const std::string& action_type, const std::optional<std::string>& key);

private:
    HeldScanCodes _device;
    ScanCodeInput _input;
    ActionWorker _worker;  // after the input it uses, so it is joined first
    Keyboard _keyboard;
    Clicker _clicker;
};

}  // namespace directx_actions
}  // namespace corvalo
