/*
 * Drives touch contacts from lists of points, keeping for each finger its prepared contact, its
 * recent presence marks and the record last accepted by the injection. touchdown picks down or
 * update from the marks and injects the listed fingers together, while touchup works from the
 * accepted records. Injections pass through _inject, which keeps those accepted records current. A
 * tap or a lift ends by moving the cursor to the point.
 */
#include "gesture_event_handlers/touch.hpp"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "core/errors.hpp"

namespace corvalo {
namespace {

// Down and update both carry the in-contact flag and up does not; _inject reads that flag to
// decide whether a contact remains on the screen.
constexpr std::uint32_t down_phase = touch::pointer_flag_down | touch::pointer_flag_inrange | touch::pointer_flag_incontact;
constexpr std::uint32_t update_phase =
    touch::pointer_flag_update | touch::pointer_flag_inrange | touch::pointer_flag_incontact;
constexpr std::uint32_t up_phase = touch::pointer_flag_up;

}  // namespace

Touch::Touch(TouchInjection& injection, ScanCodeInput& scan_code_input, std::ostream& out, int FingerRadius)
    : _injection(injection), _scan_code_input(scan_code_input), _out(out), _finger_radius(FingerRadius) {
    initialise_contacts();
    if (_injection.initialize_touch_injection(num_touches, touch::touch_feedback_default).succeeded) {
        _out << "Initialized Touch Injection" << std::endl;
    }
}

void Touch::initialise_contacts() {
    for (std::size_t i = 0; i < num_touches; ++i) {
        PointerTouchInfo contact;
        contact.pointer_type = touch::pointer_type_touch;
        contact.pointer_id = static_cast<std::uint32_t>(i);
        contact.pointer_flags = touch::pointer_flag_none;
        contact.touch_flags = touch::touch_flag_none;
        contact.touch_mask = touch::touch_mask_all;
        contact.orientation = orientation;
        contact.pressure = pressure;
        _place(contact, default_location);
        _contacts[i] = contact;
    }
}

void Touch::_place(PointerTouchInfo& contact, PixelPoint point) const {
    contact.pixel_location = point;
    // A square centred on the point: radius 5 at (950, 540) gives 945, 535, 955, 545.
    contact.contact = {point.x - _finger_radius, point.y - _finger_radius, point.x + _finger_radius,
                       point.y + _finger_radius};
}

void Touch::_push_presence(std::size_t finger, int mark) {
    auto& marks = _finger_buffer[finger];
    // The oldest mark drops out at the front: {0, 1, 1} followed by a 0 becomes {1, 1, 0}.
    std::shift_left(marks.begin(), marks.end(), 1);
    marks.back() = mark;
}

void Touch::_write_failure(const char* prefix, const TouchResult& result) {
    _out << prefix << result.error_text << std::endl;
}

TouchResult Touch::_inject(std::span<const PointerTouchInfo> records) {
    TouchResult result = _injection.inject_touch_input(records);
    // A refused batch leaves the accepted records as they were, so touchup can still lift what was
    // down before it.
    if (result.succeeded) {
        for (const auto& record : records) {
            // The pointer id doubles as the array index, which holds because initialise_contacts
            // numbers the contacts from 0 and no other code here changes the ids.
            auto& on_screen = _on_screen[record.pointer_id];
            if (record.pointer_flags & touch::pointer_flag_incontact) {
                on_screen = record;
            } else {
                on_screen.reset();
            }
        }
    }
    return result;
}

void Touch::singletap(PixelPoint coordinates) {
    PointerTouchInfo& contact = _contacts[0];
    _place(contact, coordinates);
    contact.pointer_flags = down_phase;
    if (const auto down = _inject({&contact, 1}); !down.succeeded) {
        _write_failure(" Failed with Error: ", down);
    }
    // The up is sent even when the down was refused, and the success line depends on the up alone.
    contact.pointer_flags = up_phase;
    if (const auto up = _inject({&contact, 1}); !up.succeeded) {
        _write_failure("Failed with Error: ", up);
    } else {
        _out << "Tap Succeeded!" << std::endl;
    }
    mousejiggle(coordinates);
}

void Touch::touchdown(std::span<const PixelPoint> coordinates) {
    // The upper limit protects the fixed-size arrays indexed below; the lower one protects
    // coordinates.front() in the failure branch.
    if (coordinates.empty() || coordinates.size() > num_touches) {
        throw ValueError("touchdown takes 1 to " + std::to_string(num_touches) + " points, not " +
                         std::to_string(coordinates.size()));
    }
    std::vector<PointerTouchInfo> fingers;
    fingers.reserve(coordinates.size());
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        _push_presence(i, 1);
        PointerTouchInfo& contact = _contacts[i];
        _place(contact, coordinates[i]);
        const auto& marks = _finger_buffer[i];
        // The mark just pushed counts as 1, so a larger sum means that an earlier mark is still
        // remembered: {0, 0, 1} is a new contact, {0, 1, 1} a moving one.
        if (std::accumulate(marks.begin(), marks.end(), 0) > 1) {
            contact.pointer_flags = update_phase;
        } else {
            contact.pointer_flags = down_phase;
            _out << "finger " << i << " touchdown" << std::endl;
        }
        fingers.push_back(contact);
    }
    for (std::size_t i = coordinates.size(); i < num_touches; ++i) {
        // A finger already marked up is skipped, so its 0 mark and its release line are written
        // once per absence.
        if (_contacts[i].pointer_flags == up_phase) continue;
        _contacts[i].pointer_flags = up_phase;
        _push_presence(i, 0);
        _out << "released finger " << i << std::endl;
    }
    if (const auto result = _inject(fingers); !result.succeeded) {
        _write_failure("Failed with Error: ", result);
        // Besides lifting, this clears the presence marks, so the next touchdown starts its
        // fingers with down again.
        touchup(coordinates.front());
    }
}

void Touch::touchup(PixelPoint coordinates) {
    for (auto& contact : _contacts) contact.pointer_flags = up_phase;
    std::vector<PointerTouchInfo> lifted;
    for (const auto& on_screen : _on_screen) {
        if (!on_screen) continue;
        // Taken from the accepted record because _contacts may already hold a newer place that the
        // injection refused.
        lifted.push_back(*on_screen);
        lifted.back().pointer_flags = up_phase;
    }
    _out << "released all touch" << std::endl;
    _finger_buffer = {};
    if (!lifted.empty()) {
        if (const auto result = _inject(lifted); !result.succeeded) _write_failure("Failed with Error: ", result);
    }
    // An accepted lift has already emptied these entries; after a refused one this keeps a later
    // touchup from sending the same records again.
    _on_screen = {};
    mousejiggle(coordinates);
}

void Touch::mousejiggle(PixelPoint coordinates) {
    try {
        _scan_code_input.move_to(coordinates);
    } catch (const FailSafeError& stop) {
        _out << stop.what() << "; the cursor was not moved after the touch" << std::endl;
    }
}

}  // namespace corvalo
