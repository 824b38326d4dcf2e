/*
 * Turns key and click requests into closures posted to one ActionWorker, which runs them against
 * the scan-code input. ScanCodeActions wires the parts together: device wrapper, input, worker,
 * then the two front ends, which share that worker and so keep one common order of keys and
 * clicks.
 */
#include "gesture_event_handlers/directx_actions.hpp"

#include "core/errors.hpp"
#include "platform/platform.hpp"

namespace corvalo::directx_actions {

Keyboard::Keyboard(ScanCodeInput& input, ActionWorker& worker) : _input(input), _worker(worker) {}

void Keyboard::key_press(const std::optional<std::string>& key) {
    _run_thread("key_press", &ScanCodeInput::key_press, key);
}

void Keyboard::key_down(const std::optional<std::string>& key) {
    _run_thread("key_down", &ScanCodeInput::key_down, key);
}

void Keyboard::key_up(const std::optional<std::string>& key) { _run_thread("key_up", &ScanCodeInput::key_up, key); }

void Keyboard::_run_thread(const std::string& action_name, KeyOperation method, const std::optional<std::string>& key) {
    // The key is copied into the closure, because the caller's text may be gone when the worker
    // runs it. A missing key throws there, not here, so that it takes the worker's failure path:
    // the diagnostic line, then the release of held keys.
    _worker.post(action_name + " of " + (key ? "\"" + *key + "\"" : std::string("no key")), [this, method, key] {
        if (!key) throw ValueError("the event definition gives no key");
        (_input.*method)(*key);
    });
}

Clicker::Clicker(ScanCodeInput& input, ActionWorker& worker) : _input(input), _worker(worker) {}

void Clicker::left_click() {
    _worker.post("left_click", [this] { _click(); });
}

void Clicker::right_click() {
    _worker.post("right_click", [this] { _click("right"); });
}

void Clicker::_click(const std::string& click) {
    _input.click(click == "left" ? MouseButton::left : MouseButton::right);
}

// The input is built on the _device member, not on the parameter, so its output passes through the
// object whose release_all runs after a failure.
ScanCodeActions::ScanCodeActions(ScanCodeDevice& device, Pointer& pointer, Sleeper& sleeper, const std::string& owner,
                                 DiagnosticLines& diagnostics)
    : _device(device), _input(_device, pointer, sleeper),
      _worker(owner, diagnostics, [this] { _device.release_all(); }), _keyboard(_input, _worker),
      _clicker(_input, _worker) {}

ScanCodeActions::ScanCodeActions(Platform& platform, const std::string& owner, DiagnosticLines& diagnostics)
    : ScanCodeActions(platform.scan_code_device(), platform.pointer(), platform.sleeper(), owner, diagnostics) {}

// True means queued, not done: a "key_press" without a key returns true and fails later on the
// worker. Clicks ignore the key.
bool ScanCodeActions::one_shot_action(const std::string& action_type, const std::optional<std::string>& key) {
    if (action_type == "key_press") {
        _keyboard.key_press(key);
    } else if (action_type == "left_click") {
        _clicker.left_click();
    } else if (action_type == "right_click") {
        _clicker.right_click();
    } else {
        return false;
    }
    return true;
}

}  // namespace corvalo::directx_actions
