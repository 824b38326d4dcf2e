/*
 * Turns the mode table into sets of event names and a map of successors, then moves the event
 * mapper from one mode's events to another's. A request only writes _next_mode;
 * change_mode_if_needed later compares it with _current_mode and hands the mapper the two set
 * differences. Keeping request and switch apart lets a handler ask for a mode through the callback
 * without altering the running events at that moment.
 */
#include "mode_controller/mode_controller.hpp"

#include <algorithm>
#include <iterator>

#include "core/errors.hpp"
#include "tools/json_editors/mode_controller_editor.hpp"

namespace corvalo {
namespace {

constexpr const char* MODE_FILE = ModeControllerEditor::FILE_NAME;

// The table's member; errors are located in the mode file at the member's name.
template <typename Read>
auto read_member(const Json& table, const std::string& name, Read read) {
    // The outer call covers a missing member and so passes no name; the inner one starts once the
    // member is found and passes its name.
    return located_in(MODE_FILE, "", [&] {
        const Json& value = require_member(table, name, "the mode table");
        return located_in(MODE_FILE, name, [&] { return read(value); });
    });
}

std::string text(const Json& value, const std::string& what) {
    if (!value.is_string()) throw TypeError(what + " must be text, not " + value.dump());
    return value.get<std::string>();
}

std::map<std::string, std::set<std::string>> modes_from(const Json& modes) {
    std::map<std::string, std::set<std::string>> result;
    for (const auto& [mode, events] : require_object(modes, "modes").items()) {
        if (!events.is_array()) throw TypeError("the events of mode " + mode + " must be an array, not " + events.dump());
        // The entry is created even when the array is empty, so a mode without events is still a
        // known mode for _events_of. Repeated event names collapse in the set.
        auto& names = result[mode];
        for (const auto& event : events) names.insert(text(event, "an event name of mode " + mode));
    }
    return result;
}

std::map<std::string, std::string> iteration_order_from(const Json& order) {
    std::map<std::string, std::string> result;
    for (const auto& [mode, next] : require_object(order, "iteration_order").items()) result.emplace(mode, text(next, "the successor of mode " + mode));
    return result;
}

// The names in a that are not in b: {pan, zoom} less {zoom, tap} gives {pan}. set_difference needs
// sorted input, which std::set provides.
std::set<std::string> difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> result;
    std::ranges::set_difference(a, b, std::inserter(result, result.end()));
    return result;
}

}  // namespace

// Members are initialised in the order the class declares them, and two steps rely on it:
// _next_mode copies _current_mode, so no switch is pending at the start, and _event_mapper takes
// the already built _event_handlers.
ModeController::ModeController(Model& model, View* view, const Json& mode_config, Json& event_definitions,
                               ClassTables tables, HandlerServices handler_services)
    : _modes(read_member(mode_config, "modes", modes_from)),
      _iteration_order(read_member(mode_config, "iteration_order", iteration_order_from)),
      _current_mode(read_member(mode_config, "default", [](const Json& value) { return text(value, "default"); })),
      _next_mode(_current_mode),
      _model(model),
      _event_handlers([this](const std::optional<std::string>& mode) { set_next_mode(mode); }, view,
                      std::move(tables.handlers), std::move(handler_services)),
      _event_mapper(_event_handlers, event_definitions, std::move(tables.event_classes), std::move(tables.modules)) {
    // The explicit return type makes the lambda yield a reference to the stored set; a deduced one
    // would copy it. An unknown default mode throws here, before the mapper is asked to switch.
    const auto& default_events = located_in(MODE_FILE, "default", [&]() -> const auto& { return _events_of(_current_mode); });
    _event_mapper.switch_events_in_model(_model, {}, default_events);
}

void ModeController::set_next_mode(const std::optional<std::string>& mode) {
    if (mode) {
        _next_mode = *mode;
        return;
    }
    // The successor is that of the current mode, not of a pending one. With a followed by b and b
    // by c, two requests without a name while a is current both ask for b.
    const auto next = _iteration_order.find(_current_mode);
    if (next == _iteration_order.end()) throw located(MissingKeyError(_current_mode), MODE_FILE, "iteration_order");
    _next_mode = next->second;
}

void ModeController::change_mode_if_needed() {
    if (_next_mode == _current_mode) return;
    // A copy, because a request made during the switch overwrites _next_mode; reading it
    // afterwards could make a mode current whose events were never switched in.
    const std::string requested = _next_mode;
    // Both lookups come before the mapper call. After an unknown name _next_mode keeps it, so the
    // next call throws again unless another request replaces it.
    const auto& current_events = _events_of(_current_mode);
    const auto& requested_events = _events_of(requested);
    // Events common to both modes are in neither set: going from {a, b} to {b, c} removes a and
    // adds c. If this throws, the request stays pending.
    _event_mapper.switch_events_in_model(_model, difference(current_events, requested_events),
                                         difference(requested_events, current_events));
    _current_mode = requested;
}

void ModeController::close() { _event_mapper.switch_events_in_model(_model, _events_of(_current_mode), {}); }

// The result refers into _modes, which does not change after construction, so it stays valid
// during a switch.
const std::set<std::string>& ModeController::_events_of(const std::string& mode) const {
    const auto events = _modes.find(mode);
    if (events == _modes.end()) throw located(MissingKeyError(mode).naming("mode"), MODE_FILE);
    return events->second;
}

}  // namespace corvalo
