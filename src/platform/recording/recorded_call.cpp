/*
 * Turns a recorded call into one line of text by visiting the variant with a function object that
 * has an overload for each alternative. describe collects the pieces in a string stream of its
 * own, and the stream operator prints the finished string, so number formats set here never leak
 * into the caller's stream.
 */
#include "platform/recording/recorded_call.hpp"

#include <sstream>

namespace corvalo::recording {
namespace {

std::ostream& operator<<(std::ostream& out, PixelPoint point) { return out << "(" << point.x << ", " << point.y << ")"; }

// std::visit needs an overload for every alternative, so a call type added to RecordedCall without
// one here does not compile.
struct Describer {
    std::ostringstream& out;

    void operator()(const CursorRead&) const { out << "cursor read"; }
    void operator()(const CursorSet& call) const { out << "cursor set to " << call.position; }
    void operator()(const ButtonSent& call) const {
        out << to_string(call.button) << " button " << to_string(call.direction);
    }
    // Only a zoom is marked: 120 units read "wheel turned by 120 units" for a scroll, with " to
    // zoom" added for a zoom.
    void operator()(const WheelTurned& call) const {
        out << "wheel turned by " << call.wheel_units << " units" << (call.use == WheelUse::zoom ? " to zoom" : "");
    }
    void operator()(const SpecialKeySent& call) const {
        out << "special key " << special_key_name(call.key) << " " << to_string(call.direction);
    }
    // The cast is needed because C++20 deletes the output of char32_t to a narrow stream. The
    // number is not padded: the letter a, 0x61, pressed down gives "character U+61 down".
    void operator()(const CharacterSent& call) const {
        out << "character U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(call.character) << std::dec
            << " " << to_string(call.direction);
    }
    // For example, code 0x4B with the extended flag, going down, gives "scan code 0x4B extended
    // down".
    void operator()(const ScanCodeSent& call) const {
        out << "scan code 0x" << std::hex << std::uppercase << call.scan_code << std::dec
            << (call.extended ? " extended " : " ") << to_string(call.direction);
    }
    void operator()(const ClickSent& call) const { out << to_string(call.button) << " click"; }
    void operator()(const CursorMoved& call) const { out << "cursor moved to " << call.position; }
    void operator()(const NumLockRead&) const { out << "num lock read"; }
    void operator()(const ArrowScanCodesRead&) const { out << "arrow scan codes read"; }
    void operator()(const TouchInitialized& call) const {
        out << "touch injection initialised for " << call.max_count << " contacts, feedback " << call.feedback_mode;
    }
    void operator()(const TouchInjected& call) const {
        out << "touch injected:";
        // Only the flags are hexadecimal. Without the return to std::dec an x of 100 would print
        // as 64, and the ids of later contacts would change base too. An empty list leaves just
        // "touch injected:".
        for (const auto& contact : call.contacts) {
            out << " [id " << contact.pointer_id << " flags 0x" << std::hex << contact.pointer_flags << std::dec
                << " at " << contact.pixel_location << " rect (" << contact.contact.left << ", " << contact.contact.top
                << ", " << contact.contact.right << ", " << contact.contact.bottom << ")]";
        }
    }
    void operator()(const WorkAreasRead&) const { out << "work areas read"; }
    void operator()(const DpiAwareSet&) const { out << "process set DPI-aware"; }
    void operator()(const WebAddressOpened& call) const { out << "web address opened: " << call.address; }
    void operator()(const WindowKeptOnTop& call) const { out << "window kept on top: " << call.window_name; }
    void operator()(const Slept& call) const { out << "slept " << call.seconds << " s"; }
};

}  // namespace

std::string describe(const RecordedCall& call) {
    std::ostringstream out;
    std::visit(Describer{out}, call);
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const RecordedCall& call) { return out << describe(call); }

}  // namespace corvalo::recording
