/*
 * Turns one hand's landmarks into named yes/no primitives by comparing distances and coordinates.
 * A single table maps each name to its calculation; it also supplies the list of names and decides
 * which names are valid. With landmarks present, construction first derives the fold threshold
 * from the hand's own size, then fills a cache with the used primitives. Later requests read that
 * cache and calculate a missing name on demand.
 */
#include "hand_module/hand_position.hpp"

#include <cmath>
#include <numbers>

#include "core/errors.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

const std::string invalid_primitive_message = "Attempth to calculate an invalid primitive for the Hand mosule: ";
constexpr double fold_threshold_factor = 1.1;
// The thumb must stay out of this list: the thumb's pinch test calls itself for each entry, and a
// thumb entry would recurse without end.
const std::string fingers_against_thumb[] = {"index", "middle", "ring", "pinky"};

PrimitiveNames all_primitive_names() {
    const auto& names = HandPosition::primitive_names();
    return {names.begin(), names.end()};
}

}  // namespace

// Built once, on first use. Insertion order matters, because primitive_names() exposes it. The
// entries add up to 2 + 3 + 2 + 5 + 5 + 5 = 22.
const OrderedMap<std::string, HandPosition::Calculator>& HandPosition::_get_primitives_calculators() {
    static const OrderedMap<std::string, Calculator> calculators = [] {
        OrderedMap<std::string, Calculator> map;
        map.insert_or_assign("palm_facing_camera",
                             [](const HandPosition& p) { return p._calculate_palm_facing_camera(); });
        map.insert_or_assign("hand_closed", [](const HandPosition& p) { return p._calculate_hand_closed(); });
        for (const char* digit : {"index", "middle", "ring"}) {
            // Capturing the bare pointer is sound because it points to a string literal, which
            // outlives the table.
            map.insert_or_assign(std::string(digit) + "_pulldown",
                                 [digit](const HandPosition& p) { return p._calculate_pulldown(digit); });
        }
        map.insert_or_assign("index_scissor",
                             [](const HandPosition& p) { return p._calculate_scissor("index", "middle_tip"); });
        map.insert_or_assign("thumb_scissor",
                             [](const HandPosition& p) { return p._calculate_scissor("thumb", "index_base"); });
        const char* digits[] = {"thumb", "index", "middle", "ring", "pinky"};
        for (const char* digit : digits) {
            map.insert_or_assign(std::string(digit) + "_folded",
                                 [digit](const HandPosition& p) { return p._calculate_folded(digit); });
        }
        for (const char* digit : digits) {
            map.insert_or_assign(std::string(digit) + "_stretched",
                                 [digit](const HandPosition& p) { return p._calculate_stretched(digit); });
        }
        for (const char* digit : digits) {
            map.insert_or_assign(std::string(digit) + "_pinched",
                                 [digit](const HandPosition& p) { return p._calculate_pinched(digit); });
        }
        return map;
    }();
    return calculators;
}

const std::vector<std::string>& HandPosition::primitive_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& entry : _get_primitives_calculators()) list.push_back(entry.first);
        return list;
    }();
    return names;
}

// Without landmarks nothing is calculated, so an unknown name in the used set raises no error
// here.
HandPosition::HandPosition(std::shared_ptr<const BodypartData> raw_hand_data, const UsedPrimitives& used_primitives)
    : _pinch_sensitivity(config_real("modules/hand/position_pinch_sensitivity")),
      _scissor_sensitivity(config_real("modules/hand/position_scissor_sensitivity")),
      _threshold_distance(config_real("modules/hand/position_threshold_distance")),
      _landmarks(std::move(raw_hand_data)),
      _used_primitives(used_primitives ? *used_primitives : all_primitive_names()) {
    if (_landmarks) _calculate_primitives();
}

void HandPosition::_calculate_primitives() {
    // Has to precede the loop, since the folded primitives compare against this threshold.
    _update_threshold_distance();
    for (const std::string& name : _used_primitives) _calculate_primitive(name);
}

// Const because it writes only the mutable cache, which lets get_primitive() fill in names outside
// the used set. An unknown name throws before anything is stored.
void HandPosition::_calculate_primitive(const std::string& name) const {
    const auto& calculators = _get_primitives_calculators();
    const auto it = calculators.find(name);
    if (it == calculators.end()) throw RuntimeError(invalid_primitive_message + name);
    _primitives[name] = it->second(*this);
}

void HandPosition::_update_threshold_distance() {
    // Scaling by the knuckle width lets the threshold follow the hand's apparent size: a width of
    // 0.20 gives 0.22.
    _threshold_distance = fold_threshold_factor * get_landmarks_distance("index_base", "pinky_base");
}

PrimitiveState HandPosition::get_primitive(const std::string& name) const {
    if (!_landmarks) return std::nullopt;
    if (!_primitives.contains(name)) _calculate_primitive(name);
    return _primitives.at(name);
}

const Coordinates* HandPosition::get_landmark(const std::string& name) const {
    return _landmarks ? _landmarks->find(name) : nullptr;
}

const PrimitiveNames& HandPosition::get_primitives_names() const { return _used_primitives; }

double HandPosition::get_palm_scalar() const {
    return get_landmarks_distance("wrist", "index_base") + get_landmarks_distance("wrist", "pinky_base") +
           get_landmarks_distance("pinky_base", "index_base");
}

double HandPosition::calculate_angle(const std::string& joint1, const std::string& joint2,
                                     const std::string& joint3) const {
    const Coordinates& a = _landmark(joint1);
    const Coordinates& b = _landmark(joint2);
    const Coordinates& c = _landmark(joint3);
    double angle = std::atan2(c[1] - b[1], c[0] - b[0]) - std::atan2(a[1] - b[1], a[0] - b[0]);
    angle = std::abs(angle * 180.0 / std::numbers::pi);
    // The difference of two atan2 results can exceed a half turn. Directions at 170 and -170
    // degrees differ by 340, which becomes the real 20 between them.
    if (angle > 180.0) angle = 360.0 - angle;
    return angle;
}

std::optional<bool> HandPosition::get_finger_tilted_left(const std::string& finger_name) const {
    const Coordinates* wrist = get_landmark("wrist");
    const Coordinates* tip = get_landmark(finger_name + "_tip");
    if (!wrist || !tip) return std::nullopt;
    return (*tip)[0] < (*wrist)[0];
}

std::optional<bool> HandPosition::get_finger_tilted_right(const std::string& finger_name) const {
    const std::optional<bool> left = get_finger_tilted_left(finger_name);
    if (!left) return std::nullopt;
    // A tip with exactly the wrist's x is not left, so it counts as right.
    return !*left;
}

bool HandPosition::_calculate_folded(const std::string& digit) const {
    const double tip_to_center = get_landmarks_distance(digit + "_tip", "palm_center");
    // Either test suffices. With a threshold of 0.22, a tip 0.21 from the palm centre is folded
    // even if its base is only 0.10 away.
    return tip_to_center < get_landmarks_distance(digit + "_base", "palm_center") ||
           get_landmarks_distance("palm_center", digit + "_tip") < _threshold_distance;
}

// The thumb counts as pinched when at least one finger is pinched against it.
bool HandPosition::_calculate_pinched(const std::string& digit) const {
    if (digit == "thumb") {
        for (const std::string& finger : fingers_against_thumb) {
            if (_calculate_pinched(finger)) return true;
        }
        return false;
    }
    // Dividing by the palm perimeter cancels the hand's size: 0.05 / 0.5 and 0.10 / 1.0 both give
    // 0.1.
    return get_landmarks_distance(digit + "_tip", "thumb_tip") / get_palm_scalar() < _pinch_sensitivity;
}

// Calculated independently of the folded state, so neither is the negation of the other. Equal
// distances do not count as stretched.
bool HandPosition::_calculate_stretched(const std::string& digit) const {
    const std::string reference = digit == "thumb" ? "palm_center" : digit + "_base";
    return get_landmarks_distance(digit + "_tip", reference) > get_landmarks_distance(digit + "_upperj", reference);
}

bool HandPosition::_calculate_pulldown(const std::string& digit) const {
    // Equal distances count as pulled down, unlike the strict comparisons of the other primitives.
    return get_landmarks_distance("wrist", digit + "_tip") <= get_landmarks_distance("wrist", digit + "_upperj");
}

// `digit` is a prefix that gets "_tip" appended, while `other` must be a complete landmark name
// such as "index_base".
bool HandPosition::_calculate_scissor(const std::string& digit, const std::string& other) const {
    return get_landmarks_distance(digit + "_tip", other) / get_palm_scalar() < _scissor_sensitivity;
}

bool HandPosition::_calculate_palm_facing_camera() const {
    // Only the sign of the z difference matters; equal depths give false.
    return _landmark("palm_normal")[2] - _landmark("palm_center")[2] < 0.0;
}

bool HandPosition::_calculate_hand_closed() const { return _landmark("index_tip")[1] > _landmark("thumb_tip")[1]; }

}  // namespace corvalo
