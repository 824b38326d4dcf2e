#pragma once
// BodyPosition: the exercise and extremity primitives of the body in one frame.

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "body_module/classification/ema_smoothing.hpp"
#include "body_module/classification/pose_classification.hpp"
#include "core/ordered_map.hpp"
#include "core/position.hpp"
#include "tools/json_editors/json_editor.hpp"

namespace corvalo {

class BodyPosition : public Position {
public:
    // Reads the landmark and coordinates of every activated extremity trigger (also without
    // landmarks; a missing one fails with the configuration's error). With landmarks, computes
    // every primitive: the exercise primitives from the 33 whole-body landmarks, the extremity
    // primitives from either landmark set. Needs load_class_data first (RuntimeError otherwise).
    BodyPosition(std::shared_ptr<const BodypartData> raw_body_data,
                 const UsedPrimitives& used_primitives = std::nullopt);

    // The computed state; none when the primitive was not computed in this frame.
    PrimitiveState get_primitive(const std::string& name) const override;
    // The used set given to the constructor, or every activated exercise state and trigger.
    const PrimitiveNames& get_primitives_names() const override;

    // The class-wide data, read from config.json: modules/exercise/mode, the activated exercise
    // states and extremity triggers and, when a state is activated, the pose classifier on the
    // samples of data/ml_models/body/<mode> (its lines written to `diagnostics`) and the smoother.
    // Fails with the configuration's error for a missing key, TypeError for a mode that is not a
    // text, and the classifier's error for samples that cannot be read; the earlier data then stays.
    static void load_class_data(std::ostream& diagnostics = std::cout);

    // The value at body_gestures/extremity_triggers/<extremity>/<attr>.
    static const Json& _get_attr_of_activated_extremity(const std::string& attr, const std::string& extremity);

    // The coordinates of the map's landmarks in its order, as 32-bit floats. Fails with ValueError
    // unless it holds 33 landmarks of three coordinates.
    static PoseArray _convert_data_to_array(const BodypartData& raw_body_data);

private:
    struct Extremity {
        std::string landmark;
        double x = 0.0;
        double y = 0.0;
    };

    void _calculate_primitives();
    void _calculate_exercise_primitives();
    void _calculate_extremity_primitives();
    const Coordinates* _find_extremity_landmark(const std::string& name) const;

    std::shared_ptr<const BodypartData> _data;
    OrderedMap<std::string, Extremity> _extremity_dict;
    std::map<std::string, bool> _primitives;
    PrimitiveNames _used_primitives;
};

}  // namespace corvalo
