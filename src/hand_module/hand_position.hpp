#pragma once
// HandPosition: the 22 hand primitives of one hand in one frame, and the hand measures the events
// ask for.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/ordered_map.hpp"
#include "core/position.hpp"
#include "hand_module/hand_measures.hpp"

namespace corvalo {

class HandPosition : public Position, public HandMeasures {
public:
    // Reads the pinch, scissor and fold settings of modules/hand (also without landmarks). With
    // landmarks, computes every used primitive (all 22 when `used_primitives` is none); a used name
    // that is not a hand primitive fails with RuntimeError "Attempth to calculate an invalid
    // primitive for the Hand mosule: " and the name.
    HandPosition(std::shared_ptr<const BodypartData> raw_hand_data,
                 const UsedPrimitives& used_primitives = std::nullopt);

    // None without landmarks (for any name); otherwise the state, computed on first request, with
    // the invalid-primitive error for a name that is not a hand primitive.
    PrimitiveState get_primitive(const std::string& name) const override;
    // The landmark's [x, y, z], or nullptr when the position holds none of that name.
    const Coordinates* get_landmark(const std::string& name) const override;
    // The used set given to the constructor, or the 22 names.
    const PrimitiveNames& get_primitives_names() const override;

    // Perimeter of the triangle wrist, index_base, pinky_base.
    double get_palm_scalar() const;
    // Angle at joint2 between the directions to joint1 and joint3 in the picture plane, 0 to 180
    // degrees.
    double calculate_angle(const std::string& joint1, const std::string& joint2, const std::string& joint3) const;
    // Whether the finger's tip lies left of the wrist (x smaller); none when either is missing.
    std::optional<bool> get_finger_tilted_left(const std::string& finger_name) const;
    // The negation of get_finger_tilted_left; none when either landmark is missing.
    std::optional<bool> get_finger_tilted_right(const std::string& finger_name) const;

    // The 22 primitive names in calculator order.
    static const std::vector<std::string>& primitive_names();

private:
    using Calculator = std::function<bool(const HandPosition&)>;
    static const OrderedMap<std::string, Calculator>& _get_primitives_calculators();

    void _calculate_primitives();
    void _calculate_primitive(const std::string& name) const;
    void _update_threshold_distance();

    bool _calculate_folded(const std::string& digit) const;
    bool _calculate_pinched(const std::string& digit) const;
    bool _calculate_stretched(const std::string& digit) const;
    bool _calculate_pulldown(const std::string& digit) const;
    bool _calculate_scissor(const std::string& digit, const std::string& other) const;
    bool _calculate_palm_facing_camera() const;
    bool _calculate_hand_closed() const;

    double _pinch_sensitivity;
    double _scissor_sensitivity;
    double _threshold_distance;
    std::shared_ptr<const BodypartData> _landmarks;
    mutable std::map<std::string, bool> _primitives;
    PrimitiveNames _used_primitives;
};

}  // namespace corvalo
