#include "mode_controller/mode_controller.hpp"

#include <algorithm>
#include <iterator>

#include "core/errors.hpp"

namespace corvalo {
namespace {

const Json& member(const Json& table, const std::string& name) { return require_member(table, name, "the mode table"); }

std::string text(const Json& value, const std::string& what) {
    if (!value.is_string()) throw TypeError(what + " must be text, not " + value.dump());
    return value.get<std::string>();
}

std::map<std::string, std::set<std::string>> modes_from(const Json& modes) {
    std::map<std::string, std::set<std::string>> result;
    for (const auto& [mode, events] : require_object(modes, "modes").items()) {
        if (!events.is_array()) throw TypeError("the events of mode " + mode + " must be an array, not " + events.dump());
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

std::set<std::string> difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> result;
    std::ranges::set_difference(a, b, std::inserter(result, result.end()));
    return result;
}

}  // namespace

ModeController::ModeController(Model& model, View* view, const Json& mode_config, Json& event_definitions,
                               ClassTables tables, HandlerServices handler_services)
    : _modes(modes_from(member(mode_config, "modes"))),
      _iteration_order(iteration_order_from(member(mode_config, "iteration_order"))),
      _current_mode(text(member(mode_config, "default"), "default")),
      _next_mode(_current_mode),
      _model(model),
      _event_handlers([this](const std::optional<std::string>& mode) { set_next_mode(mode); }, view,
                      std::move(tables.handlers), std::move(handler_services)),
      _event_mapper(_event_handlers, event_definitions, std::move(tables.event_classes), std::move(tables.modules)) {
    _event_mapper.switch_events_in_model(_model, {}, _events_of(_current_mode));
}

void ModeController::set_next_mode(const std::optional<std::string>& mode) {
    if (mode) {
        _next_mode = *mode;
        return;
    }
    const auto next = _iteration_order.find(_current_mode);
    if (next == _iteration_order.end()) throw MissingKeyError(_current_mode);
    _next_mode = next->second;
}

void ModeController::change_mode_if_needed() {
    if (_next_mode == _current_mode) return;
    const std::string requested = _next_mode;
    const auto& current_events = _events_of(_current_mode);
    const auto& requested_events = _events_of(requested);
    _event_mapper.switch_events_in_model(_model, difference(current_events, requested_events),
                                         difference(requested_events, current_events));
    _current_mode = requested;
}

void ModeController::close() { _event_mapper.switch_events_in_model(_model, _events_of(_current_mode), {}); }

const std::set<std::string>& ModeController::_events_of(const std::string& mode) const {
    const auto events = _modes.find(mode);
    if (events == _modes.end()) throw MissingKeyError(mode);
    return events->second;
}

}  // namespace corvalo
