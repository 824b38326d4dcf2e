#pragma once
// Keyboard: the key output of the arrow-key triggers and of the in-air keyboard.
//
// Arrow presses go through the scan-code input and wait as it does; typed keys and combinations go
// through the virtual-key keyboard without waiting. Every key this object presses is released
// before the call returns, so no key or modifier stays held. The threaded key press, key down and
// key up queue scan-code input on the keyboard's own worker, as the body handlers' keys do.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/trigger_function.hpp"
#include "gesture_event_handlers/diagnostic_lines.hpp"
#include "gesture_event_handlers/directx_actions.hpp"
#include "platform/scan_code_input.hpp"
#include "platform/special_key.hpp"
#include "platform/virtual_keyboard.hpp"

namespace corvalo {

class GestureEventHandlers;

// A key to type: a named special key or one Unicode character.
using KeyValue = std::variant<SpecialKey, char32_t>;

// The key of a one-character text. Throws ValueError naming the text otherwise.
KeyValue key_value_of_text(std::string_view text);

class Keyboard {
public:
    // Acts on the keyboards of `platform`, which must outlive the object; refused arrow presses and
    // failed threaded keys are reported on `diagnostics`, which must outlive it too. Sends nothing.
    // Destroying it runs the threaded keys still queued and joins their worker.
    Keyboard(Platform& platform, std::ostream& diagnostics);

    // One full press of an arrow key through the scan-code input (about 0.3 s on this thread). A
    // press refused because the cursor stands at the top-left corner sends nothing more and writes
    // one diagnostic line; the run goes on.
    void up_arrow_press();
    void down_arrow_press();
    void right_arrow_press();
    void left_arrow_press();

    // The scan-code input's full press, key-down or key-up of the named key, queued on the worker
    // in call order; each returns at once. A key-up always follows a key-down that was sent, and a
    // failed key lets up every key the worker holds.
    void key_press(const std::string& key);
    void key_down(const std::string& key);
    void key_up(const std::string& key);

    // Key-down of `key`, then its key-up at once.
    void press(const KeyValue& key);
    // Key-downs of `keys` in order, then their key-ups in the same order. When a key-down fails, the
    // keys already down are released before the error passes on.
    void key_combination(const std::vector<KeyValue>& keys);

private:
    using ThreadedKeyOperation = void (directx_actions::Keyboard::*)(const std::optional<std::string>&);

    void _arrow_press(const std::string& name);
    // Queues `method` with `key` on the worker, which the first threaded key starts.
    void _run_thread(ThreadedKeyOperation method, const std::string& key);
    void _send(const KeyValue& key, KeyDirection direction);

    Platform& _platform;
    VirtualKeyboard& kb;
    ScanCodeInput _scan_code_input;
    DiagnosticLines _diagnostics;
    std::optional<directx_actions::ScanCodeActions> _threaded_keys;  // after the diagnostics it writes to
};

// The registry's one Keyboard, made on the first request.
std::shared_ptr<Keyboard> _check_keyboard_initialized(GestureEventHandlers& handlers);

// "Keyboard": "up_arrow_press", "down_arrow_press", "right_arrow_press" and "left_arrow_press",
// without arguments.
TriggerFunction _get_keyboard_func(GestureEventHandlers& handlers, const std::string& function_name);

}  // namespace corvalo
