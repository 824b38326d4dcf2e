/*
 * Turns the landmark points of one face into named measures, all worked out in the constructor.
 * Each step fetches its points by number, forms distances and stores the result through a division
 * that yields nothing for a zero divisor, so an undefined measure is absent from the map. The jaw
 * step has to come before the eyebrow step, which reads the jaw width back from the map.
 */
#include "head_module/head_biometrics.hpp"

#include <cmath>

#include "core/errors.hpp"

namespace corvalo {
namespace {

double distance(const cv::Point2d& a, const cv::Point2d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Only an exact 0 counts as undefined; a tiny divisor still gives a large quotient.
std::optional<double> ratio(double numerator, double denominator) {
    if (denominator == 0.0) return std::nullopt;
    return numerator / denominator;
}

// Face-shape index ranges [first, last) of the eyes and the mouth.
constexpr int right_eye_first = 36, right_eye_last = 42;
constexpr int left_eye_first = 42, left_eye_last = 48;
// Slices of these ranges are indexed from 0, so mouth[12] is point 60 and mouth[16] is point 64.
constexpr int mouth_first = 48, mouth_last = 68;

}  // namespace

HeadBiometrics::HeadBiometrics(std::shared_ptr<const BodypartData> landmarks) : _landmarks(std::move(landmarks)) {
    // The helpers below dereference the landmarks unchecked, so this test is what guards them.
    if (_landmarks) _calculate_biometrics();
}

void HeadBiometrics::_calculate_biometrics() {
    _add_jaw_mouth_width_ratio();
    _add_left_and_right_eye_brow_distance();
    _add_mar();
    _add_ear();
    _add_head_turn_ratio();
}

cv::Point2d HeadBiometrics::_point(int index) const {
    const std::string key = std::to_string(index);
    const Coordinates* point = _landmarks->find(key);
    if (point == nullptr) throw MissingKeyError(key);
    if (point->size() < 2) throw ValueError("The face point " + key + " needs an x and a y");
    return {(*point)[0], (*point)[1]};
}

std::vector<cv::Point2d> HeadBiometrics::_points(int first, int last) const {
    std::vector<cv::Point2d> points;
    for (int i = first; i < last; ++i) points.push_back(_point(i));
    return points;
}

void HeadBiometrics::_add_ratio(const std::string& name, double numerator, double denominator) {
    if (const auto value = ratio(numerator, denominator)) _biometrics.insert_or_assign(name, *value);
}

std::optional<double> HeadBiometrics::_eye_aspect_ratio(const std::vector<cv::Point2d>& eye) {
    // Eyelid gaps of 9 and 9 over an eye 30 wide give 18 / 60 = 0.3; a closing eye moves towards
    // 0.
    return ratio(distance(eye[1], eye[5]) + distance(eye[2], eye[4]), 2.0 * distance(eye[0], eye[3]));
}

std::optional<double> HeadBiometrics::_mouth_aspect_ratio(const std::vector<cv::Point2d>& mouth) {
    return ratio(distance(mouth[13], mouth[19]) + distance(mouth[14], mouth[18]) + distance(mouth[15], mouth[17]),
                 2.0 * distance(mouth[12], mouth[16]));
}

void HeadBiometrics::_add_jaw_mouth_width_ratio() {
    const double jaw_width = std::abs(_point(3).x - _point(15).x);
    // Stored even when it is 0, so the lookup in the eyebrow step finds it.
    _biometrics.insert_or_assign("jaw_width", jaw_width);
    _add_ratio("mouth_width_ratio", std::abs(_point(49).x - _point(55).x), jaw_width);
}

void HeadBiometrics::_add_left_and_right_eye_brow_distance() {
    const double left = (distance(_point(20), _point(38)) + distance(_point(21), _point(39))) / 2.0;
    const double right = (distance(_point(25), _point(45)) + distance(_point(24), _point(44))) / 2.0;
    const double jaw_width = _biometrics.at("jaw_width");
    if (jaw_width == 0.0) return;
    // Dividing by the jaw width cancels the face's size in the picture: distances of 30 and 34
    // with a jaw of 200 give (0.15 + 0.17) / 2 = 0.16.
    _biometrics.insert_or_assign("distance_bw_eye_and_eyebrows", (left / jaw_width + right / jaw_width) / 2.0);
}

void HeadBiometrics::_add_mar() {
    if (const auto mar = _mouth_aspect_ratio(_points(mouth_first, mouth_last))) _biometrics.insert_or_assign("mar", *mar);
}

void HeadBiometrics::_add_ear() {
    const auto left = _eye_aspect_ratio(_points(left_eye_first, left_eye_last));
    const auto right = _eye_aspect_ratio(_points(right_eye_first, right_eye_last));
    // One degenerate eye drops the measure rather than letting the other eye stand for both.
    if (left && right) _biometrics.insert_or_assign("ear", (*left + *right) / 2.0);
}

void HeadBiometrics::_add_head_turn_ratio() {
    const cv::Point2d nose = _point(33);
    // Below 1 the nose is nearer to point 3, above 1 nearer to point 13: 60 / 120 gives 0.5.
    _add_ratio("head_turn_ratio", distance(nose, _point(3)), distance(nose, _point(13)));
}

}  // namespace corvalo
