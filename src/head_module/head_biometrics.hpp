#pragma once
// HeadBiometrics: six measures of the face's shape in one frame, from its 68 points.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/bodypart_data.hpp"
#include "core/ordered_map.hpp"

namespace corvalo {

// Ratio name -> value, in the order jaw_width, mouth_width_ratio, distance_bw_eye_and_eyebrows,
// mar, ear, head_turn_ratio.
using Biometrics = OrderedMap<std::string, double>;

class HeadBiometrics {
public:
    // Computes every measure from the points "0" to "67" ([x, y] pixels); nothing without landmarks.
    // A point that is missing fails with MissingKeyError naming it. A ratio whose divisor is 0 (a
    // degenerate shape) is left out of the map, so it is never compared as if it were a number.
    explicit HeadBiometrics(std::shared_ptr<const BodypartData> landmarks);

    // The object's own map: empty without landmarks.
    const Biometrics& get_biometrics() const { return _biometrics; }

    // (|e1 - e5| + |e2 - e4|) / (2 |e0 - e3|) of six eye points; none when e0 and e3 coincide.
    static std::optional<double> _eye_aspect_ratio(const std::vector<cv::Point2d>& eye);
    // (|m13 - m19| + |m14 - m18| + |m15 - m17|) / (2 |m12 - m16|) of the twenty mouth points; none
    // when m12 and m16 coincide.
    static std::optional<double> _mouth_aspect_ratio(const std::vector<cv::Point2d>& mouth);

private:
    void _calculate_biometrics();
    void _add_jaw_mouth_width_ratio();
    void _add_left_and_right_eye_brow_distance();
    void _add_mar();
    void _add_ear();
    void _add_head_turn_ratio();
    void _add_ratio(const std::string& name, double numerator, double denominator);

    cv::Point2d _point(int index) const;
    std::vector<cv::Point2d> _points(int first, int last) const;

    std::shared_ptr<const BodypartData> _landmarks;
    Biometrics _biometrics;
};

}  // namespace corvalo
