#pragma once
// Touch: ten touch contacts on the platform's touch injection. Each contact keeps its record
// between calls and a presence memory of its last three touchdown calls, which tells a new contact
// (down) from a moving one (update). Every step writes its line to the diagnostic stream.
// Lifting injects only the contacts that are on the screen, each where it was last accepted: the
// system refuses a batch that lifts a contact it never saw touch down, or lifts one elsewhere, and
// then keeps the others down.

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <span>

#include "platform/input_types.hpp"
#include "platform/scan_code_input.hpp"
#include "platform/touch_injection.hpp"

namespace corvalo {

class Touch {
public:
    static constexpr std::size_t num_touches = 10;
    static constexpr std::size_t finger_buffer_frames = 3;
    static constexpr PixelPoint default_location{950, 540};
    static constexpr std::uint32_t orientation = 90;
    static constexpr std::uint32_t pressure = 32000;

    // Sets up the ten contacts and initialises touch injection for ten contacts with the default
    // feedback, writing "Initialized Touch Injection" on success (nothing on failure). The
    // references must outlive the object.
    Touch(TouchInjection& injection, ScanCodeInput& scan_code_input, std::ostream& out, int FingerRadius = 5);

    // Every contact afresh: its index as pointer id, at the default location, no pointer flags.
    void initialise_contacts();
    // Contact 0 down and then up at the point, one injection each, then the cursor to the point.
    void singletap(PixelPoint coordinates);
    // Fingers 0 .. n-1 down (or moved, when down in one of the two calls before) at the points, in
    // one injection; fingers beyond n are marked up without being injected. A failed injection
    // lifts everything through touchup at the first point. Needs 1 to 10 points.
    void touchdown(std::span<const PixelPoint> coordinates);
    // Every contact marked up; those on the screen lifted in one injection, each at its last
    // accepted place (a refusal is written); nothing injected when none is down. Afterwards the
    // presence memory is clear and no contact counts as on the screen; then the cursor goes to
    // the point.
    void touchup(PixelPoint coordinates);
    // The cursor moved to the point by scan-code input; a fail-safe stop is written and ignored.
    void mousejiggle(PixelPoint coordinates);

    const std::array<PointerTouchInfo, num_touches>& contacts() const { return _contacts; }

private:
    void _place(PointerTouchInfo& contact, PixelPoint point) const;
    void _push_presence(std::size_t finger, int mark);
    void _write_failure(const char* prefix, const TouchResult& result);
    // Injects the records in one call; on success each one in contact is kept as on the screen.
    TouchResult _inject(std::span<const PointerTouchInfo> records);

    TouchInjection& _injection;
    ScanCodeInput& _scan_code_input;
    std::ostream& _out;
    const int _finger_radius;
    std::array<PointerTouchInfo, num_touches> _contacts;
    // Per contact, its last three presence marks (1 listed, 0 released), oldest first.
    std::array<std::array<int, finger_buffer_frames>, num_touches> _finger_buffer{};
    // Per contact on the screen, its last accepted record: an accepted injection put it down and
    // none has lifted it since. A contact that touchdown leaves out is marked up but stays on the
    // screen until touchup.
    std::array<std::optional<PointerTouchInfo>, num_touches> _on_screen{};
};

}  // namespace corvalo
