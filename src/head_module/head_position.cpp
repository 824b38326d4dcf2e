/*
 * Decides which head primitives hold in one frame. The constructor first derives the face ratios
 * from the landmarks, then compares them with calibration thresholds and the nose point with a
 * central box. Results go into a map where a missing name means the state is unknown, which
 * differs from a stored false. The calculators rely on landmarks being present, so they run only
 * after the constructor's null check.
 */
#include "head_module/head_position.hpp"

#include "core/errors.hpp"
#include "tools/config_settings.hpp"

namespace corvalo {
namespace {

const std::string calibration_path = "modules/head";

// The state `holds(ratio)` when the ratio exists; none otherwise.
template <typename Test>
std::optional<bool> compared(const std::optional<double>& ratio, Test holds) {
    // An absent ratio must stay absent: turning it into false would claim the pose was seen not to
    // hold.
    if (!ratio) return std::nullopt;
    return holds(*ratio);
}

}  // namespace

const std::vector<std::string>& HeadPosition::primitive_names() {
    static const std::vector<std::string> names = {"smiling",    "open_mouth", "fish_face", "raise_eye_brow",
                                                   "eyes_close", "turn_left",  "turn_right", "nose_point",
                                                   "nose_right", "nose_left",  "nose_up",   "nose_down"};
    return names;
}

HeadPosition::HeadPosition(std::shared_ptr<const BodypartData> raw_data, const UsedPrimitives& used_primitives)
    : _landmarks(std::move(raw_data)),
      _used_primitives(used_primitives.value_or(PrimitiveNames{})),
      _calibration_metrics(Config::getinstance().get_data(calibration_path)) {
    if (!_landmarks) return;
    // The temporary's map is copied into the member before the temporary is destroyed; keeping a
    // reference to it instead would dangle.
    _biometrics = HeadBiometrics(_landmarks).get_biometrics();
    _calculate_primitives();
}

PrimitiveState HeadPosition::get_primitive(const std::string& name) const {
    const auto it = _primitives.find(name);
    if (it == _primitives.end()) return std::nullopt;
    return it->second;
}

const Coordinates* HeadPosition::get_landmark(const std::string& name) const {
    // Can be called on a position without landmarks, hence the null check.
    return _landmarks ? _landmarks->find(name) : nullptr;
}

void HeadPosition::_calculate_primitives() {
    _calculate_smiling();
    _calculate_open_mouth();
    _calculate_fish_face();
    _calculate_eye_brow();
    _calculate_eye_close();
    _calculate_turn_left();
    _calculate_turn_right();
    _calculate_nose_point();
    _calculate_nose_rlup();
}

double HeadPosition::_threshold(const std::string& member) const {
    const auto it = _calibration_metrics.find(member);
    // A calibration that is not an object is treated as lacking the member.
    if (!_calibration_metrics.is_object() || it == _calibration_metrics.end()) throw MissingKeyError(member);
    if (!it->is_number()) throw TypeError(calibration_path + "/" + member + " must be a number, not " + it->dump());
    return it->get<double>();
}

std::optional<double> HeadPosition::_ratio(const std::string& name) const {
    const auto it = _biometrics.find(name);
    if (it == _biometrics.end()) return std::nullopt;
    return it->second;
}

void HeadPosition::_store(const std::string& primitive, std::optional<bool> state) {
    if (state) _primitives.insert_or_assign(primitive, *state);
}

void HeadPosition::_calculate_smiling() {
    const auto mouth_width = _ratio("mouth_width_ratio");
    const auto mar = _ratio("mar");
    // Thresholds are read before the ratios are tested, so a missing calibration member fails even
    // in a frame whose ratios are undefined.
    const double smiling = _threshold("smiling");
    const double open_mouth = _threshold("open_mouth");
    if (!mouth_width || !mar) return;
    // The mouth must be wide yet not open. With thresholds 0.4 and 0.5, a width of 0.45 and a mar
    // of 0.3 count as smiling; a mar of 0.6 does not. At exactly 0.5, smiling and open_mouth both
    // hold.
    _store("smiling", *mouth_width >= smiling && *mar <= open_mouth);
}

void HeadPosition::_calculate_open_mouth() {
    const double open_mouth = _threshold("open_mouth");
    _store("open_mouth", compared(_ratio("mar"), [&](double mar) { return mar >= open_mouth; }));
}

void HeadPosition::_calculate_fish_face() {
    const double fish_face = _threshold("fish_face");
    // Uses the same width ratio as smiling, but as an upper limit.
    _store("fish_face", compared(_ratio("mouth_width_ratio"), [&](double width) { return width <= fish_face; }));
}

void HeadPosition::_calculate_eye_brow() {
    const double raise_eyebrow = _threshold("raise_eyebrow");
    // The primitive and its calibration member are spelt differently: raise_eye_brow against
    // raise_eyebrow.
    _store("raise_eye_brow", compared(_ratio("distance_bw_eye_and_eyebrows"),
                                      [&](double distance) { return distance >= raise_eyebrow; }));
}

void HeadPosition::_calculate_eye_close() {
    const double eyes_close = _threshold("eyes_close");
    _store("eyes_close", compared(_ratio("ear"), [&](double ear) { return ear <= eyes_close; }));
}

void HeadPosition::_calculate_turn_left() {
    const double turn_left = _threshold("turn_left");
    // Shares its ratio with turn_right. With thresholds of 0.5 and 2.0, a ratio of 0.4 is a left
    // turn, 2.5 a right turn and 1.0 neither.
    _store("turn_left", compared(_ratio("head_turn_ratio"), [&](double turn) { return turn <= turn_left; }));
}

void HeadPosition::_calculate_turn_right() {
    const double turn_right = _threshold("turn_right");
    _store("turn_right", compared(_ratio("head_turn_ratio"), [&](double turn) { return turn >= turn_right; }));
}

// Holds in every frame that has landmarks, whatever the nose's place.
void HeadPosition::_calculate_nose_point() { _store("nose_point", true); }

void HeadPosition::_calculate_nose_rlup() {
    const Coordinates* nose = _landmarks->find("nose_point");
    if (nose == nullptr) throw MissingKeyError("nose_point");
    if (nose->size() < 2) throw ValueError("The face landmark nose_point needs an x and a y");
    const double nx = (*nose)[0];
    const double ny = (*nose)[1];
    const double s = config_real("events/nose_tracking/nose_box_percentage_size");
    // The size s is measured from the centre to each side. With s = 0.1 the box spans 0.4 to 0.6,
    // so x = 0.35 sets nose_right and x = 0.5 sets neither side. The axes are independent, so
    // nose_right and nose_up can hold together.
    _store("nose_right", nx < 0.5 - s);
    _store("nose_left", nx > 0.5 + s);
    _store("nose_up", ny < 0.5 - s);
    _store("nose_down", ny > 0.5 + s);
}

}  // namespace corvalo
