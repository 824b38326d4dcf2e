#pragma once
// HeadPosition: the twelve head primitives of the face in one frame, from its face ratios against
// the calibration of modules/head and its nose point against the central nose box.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.hpp"
#include "core/position.hpp"
#include "head_module/head_biometrics.hpp"
#include "tools/config.hpp"

namespace corvalo {

class HeadPosition : public Position {
public:
    // Reads modules/head in every frame. With landmarks, computes every primitive whatever the used
    // set, reading the seven calibration members (MissingKeyError naming a missing one, TypeError for
    // one that is not a number) and events/nose_tracking/nose_box_percentage_size. A primitive whose
    // face ratio is left out (its divisor was 0) has no state in that frame.
    HeadPosition(std::shared_ptr<const BodypartData> raw_data, const UsedPrimitives& used_primitives = std::nullopt);

    // The computed state; none without landmarks, for a degenerate ratio and for an unknown name.
    PrimitiveState get_primitive(const std::string& name) const override;
    // "0" to "67" ([x, y] pixels) and nose_point ([x, y] fractions); nullptr otherwise.
    const Coordinates* get_landmark(const std::string& name) const override;
    // The used set given to the constructor (empty when none was given).
    const PrimitiveNames& get_primitives_names() const override { return _used_primitives; }

    // The twelve primitive names in calculator order.
    static const std::vector<std::string>& primitive_names();

private:
    void _calculate_primitives();
    void _calculate_smiling();
    void _calculate_open_mouth();
    void _calculate_fish_face();
    void _calculate_eye_brow();
    void _calculate_eye_close();
    void _calculate_turn_left();
    void _calculate_turn_right();
    void _calculate_nose_point();
    void _calculate_nose_rlup();

    // The calibration member of modules/head.
    double _threshold(const std::string& member) const;
    std::optional<double> _ratio(const std::string& name) const;
    void _store(const std::string& primitive, std::optional<bool> state);

    std::shared_ptr<const BodypartData> _landmarks;
    PrimitiveNames _used_primitives;
    OrderedMap<std::string, bool> _primitives;
    Biometrics _biometrics;
    const Json& _calibration_metrics;
};

}  // namespace corvalo
