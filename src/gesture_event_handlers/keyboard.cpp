/*
 * Turns key requests into platform input along three paths. Arrow presses run on the calling
 * thread through the scan-code input, typed keys and combinations go through _send to the virtual
 * keyboard, and the threaded operations are handed to a worker created on first use. The functions
 * at the end bind the arrow presses to one shared Keyboard as named triggers.
 */
#include "gesture_event_handlers/keyboard.hpp"

#include <cstddef>

#include "gesture_event_handlers/gesture_event_handlers.hpp"
#include "platform/platform.hpp"

namespace corvalo {

KeyValue key_value_of_text(std::string_view text) { return single_character(text); }

Keyboard::Keyboard(Platform& platform, std::ostream& diagnostics)
    : _platform(platform), kb(platform.virtual_keyboard()), _scan_code_input(platform), _diagnostics(diagnostics) {}

void Keyboard::up_arrow_press() { _arrow_press("up"); }
void Keyboard::down_arrow_press() { _arrow_press("down"); }
void Keyboard::right_arrow_press() { _arrow_press("right"); }
void Keyboard::left_arrow_press() { _arrow_press("left"); }

void Keyboard::_arrow_press(const std::string& name) {
    try {
        _scan_code_input.key_press(name);
    } catch (const FailSafeError& error) {
        // Only the fail-safe refusal ends here as a diagnostic line; any other exception passes on
        // to the caller.
        _diagnostics.write("Keyboard: the " + name + " arrow was not pressed: " + error.what());
    }
}

void Keyboard::key_press(const std::string& key) { _run_thread(&directx_actions::Keyboard::key_press, key); }
void Keyboard::key_down(const std::string& key) { _run_thread(&directx_actions::Keyboard::key_down, key); }
void Keyboard::key_up(const std::string& key) { _run_thread(&directx_actions::Keyboard::key_up, key); }

void Keyboard::_run_thread(ThreadedKeyOperation method, const std::string& key) {
    // Created on demand, so a Keyboard that gets no threaded key never constructs the worker
    // object.
    if (!_threaded_keys) _threaded_keys.emplace(_platform, "Keyboard", _diagnostics);
    (_threaded_keys->keyboard().*method)(key);
}

void Keyboard::press(const KeyValue& key) {
    _send(key, KeyDirection::down);
    _send(key, KeyDirection::up);
}

void Keyboard::key_combination(const std::vector<KeyValue>& keys) {
    std::size_t pressed = 0;
    try {
        // `pressed` counts the key-downs that returned: if the third of three keys throws, it is
        // 2, and the handler releases keys 0 and 1 but not the third.
        for (; pressed < keys.size(); ++pressed) _send(keys[pressed], KeyDirection::down);
    } catch (...) {
        for (std::size_t i = 0; i < pressed; ++i) _send(keys[i], KeyDirection::up);
        throw;
    }
    for (const auto& key : keys) _send(key, KeyDirection::up);
}

void Keyboard::_send(const KeyValue& key, KeyDirection direction) {
    if (const auto* special = std::get_if<SpecialKey>(&key)) {
        kb.send_special_key(*special, direction);
    } else {
        kb.send_character(std::get<char32_t>(key), direction);
    }
}

std::shared_ptr<Keyboard> _check_keyboard_initialized(GestureEventHandlers& handlers) {
    return handlers.handler_object<Keyboard>(
        [&] { return std::make_shared<Keyboard>(handlers.platform_for("Keyboard"), handlers.diagnostics()); });
}

TriggerFunction _get_keyboard_func(GestureEventHandlers& handlers, const std::string& function_name) {
    const auto arrow = [](const std::string& name, void (Keyboard::*operation)()) {
        // The trigger captures the shared_ptr by value, so the Keyboard lives at least as long as
        // a trigger made from it.
        return std::pair{name, [function_name = "Keyboard." + name, operation](std::shared_ptr<Keyboard> keyboard) {
                             return trigger_function<>(function_name,
                                                       [keyboard, operation] { ((*keyboard).*operation)(); });
                         }};
    };
    // Built once and shared by later calls, so the table must not hold a Keyboard; each entry
    // receives one as its argument.
    static const HandlerFunctions<Keyboard> functions = {
        arrow("up_arrow_press", &Keyboard::up_arrow_press),
        arrow("down_arrow_press", &Keyboard::down_arrow_press),
        arrow("right_arrow_press", &Keyboard::right_arrow_press),
        arrow("left_arrow_press", &Keyboard::left_arrow_press),
    };
    // The Keyboard is obtained before handler_function sees the name, so even an unknown name
    // creates it.
    return handler_function(functions, _check_keyboard_initialized(handlers), function_name, "Keyboard");
}

}  // namespace corvalo
