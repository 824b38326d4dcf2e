/*
 * Decides which named primitives hold for one set of body landmarks. Exercises come from
 * classifying the whole pose and smoothing the votes; extremity triggers come from testing whether
 * a landmark lies near a configured point. load_class_data must run before the first construction,
 * because it fills the data that all positions share. The constructor does the calculation and
 * get_primitive only looks up the result. The smoothing filter is part of the shared data, so its
 * state carries over from one position to the next.
 */
#include "body_module/body_position.hpp"

#include <filesystem>
#include <optional>

#include "body_module/body_landmark_detector.hpp"
#include "core/errors.hpp"
#include "tools/config.hpp"
#include "tools/json_editors/data_folder.hpp"

namespace corvalo {
namespace {

constexpr double extremity_reach = 30.0;  // pixels from the trigger's point, on each axis
constexpr double exercise_vote_threshold = 5.0;
const std::string extremity_triggers_path = "body_gestures/extremity_triggers/";
const std::string exercise_mode_path = "modules/exercise/mode";

// The two classification pointers stay null when no exercise is activated, so code that uses them
// has to check _exercise_primitives first.
struct ClassData {
    std::string _exercise_mode;
    std::vector<std::string> _exercise_primitives;
    std::vector<std::string> _extremity_primitives;
    std::vector<std::string> _primitives_names;
    std::filesystem::path dirname;
    std::unique_ptr<PoseClassification> _pose_classification;
    std::unique_ptr<EMASmoothing> _filtered_pose_classification;
};

// An empty optional means not loaded yet, which differs from loaded with no gesture activated.
std::optional<ClassData>& class_data() {
    static std::optional<ClassData> data;
    return data;
}

ClassData& loaded_class_data() {
    auto& data = class_data();
    if (!data) throw RuntimeError("The body position's data is not loaded");
    return *data;
}

// The whole-body name of the landmark that an extremity name stores: the two sets name the wrists
// and ankles the other way round; every other name is the same in both.
std::string whole_body_name(const std::string& extremity_name) {
    // For example, "left_wrist" has index 16 among the extremities, and index 16 is "right_wrist"
    // in the whole-body table. A name outside the five, such as "left_knee", comes back unchanged.
    const auto extremity = extremity_landmark_indices().find(extremity_name);
    if (extremity == extremity_landmark_indices().end()) return extremity_name;
    for (const auto& [name, index] : body_landmark_indices()) {
        if (index == extremity->second) return name;
    }
    return extremity_name;
}

// The path serves only the error message; the caller has already checked that the array holds two
// elements.
double coordinate(const Json& coordinates, std::size_t index, const std::string& path) {
    const Json& value = coordinates.at(index);
    if (!value.is_number()) throw TypeError(path + " must hold two numbers, not " + coordinates.dump());
    return value.get<double>();
}

}  // namespace

void BodyPosition::load_class_data(std::ostream& diagnostics) {
    // Filled locally and moved into place at the end, so a load that fails leaves the data of an
    // earlier one untouched.
    ClassData data;
    ConfigEditor& config = Config::getinstance().get_editor();
    const Json& mode = config.get_data(exercise_mode_path);
    if (!mode.is_string()) {
        throw located(TypeError("modules/exercise/mode must be a text, not " + mode.dump()), ConfigEditor::FILE_NAME,
                      exercise_mode_path);
    }
    data._exercise_mode = mode.get<std::string>();
    data._exercise_primitives = config.get_activated_gesture_names("exercises");
    data._extremity_primitives = config.get_activated_gesture_names("extremity_triggers");
    data._primitives_names = data._exercise_primitives;
    data._primitives_names.insert(data._primitives_names.end(), data._extremity_primitives.begin(),
                                  data._extremity_primitives.end());
    // The sample folder is required only when an exercise is activated; the mode itself must be a
    // text in either case.
    if (!data._exercise_primitives.empty()) {
        data.dirname = std::filesystem::path(CONFIG_PATH()) / "ml_models" / "body" / data._exercise_mode;
        if (!std::filesystem::is_directory(data.dirname)) {
            throw located(ValueError("modules/exercise/mode names no pose sample folder: " + data.dirname.string()),
                          ConfigEditor::FILE_NAME, exercise_mode_path);
        }
        data._pose_classification =
            std::make_unique<PoseClassification>(data.dirname, data._exercise_primitives, diagnostics);
        data._filtered_pose_classification = std::make_unique<EMASmoothing>();
    }
    class_data() = std::move(data);
}

const Json& BodyPosition::_get_attr_of_activated_extremity(const std::string& attr, const std::string& extremity) {
    return Config::getinstance().get_editor().get_data(extremity_triggers_path + extremity + "/" + attr);
}

// Rows follow the iteration order of the data, and the names do not place them, so the landmarks
// must arrive in the order the classifier expects.
PoseArray BodyPosition::_convert_data_to_array(const BodypartData& raw_body_data) {
    if (raw_body_data.size() != pose_landmark_count) {
        throw ValueError("A body pose needs 33 landmarks, not " + std::to_string(raw_body_data.size()));
    }
    PoseArray array;
    std::size_t row = 0;
    for (const auto& [name, coordinates] : raw_body_data) {
        if (coordinates.size() != 3) throw ValueError("The body landmark " + name + " needs three coordinates");
        for (std::size_t axis = 0; axis < 3; ++axis) array[row][axis] = static_cast<float>(coordinates[axis]);
        ++row;
    }
    return array;
}

// used_primitives sets only the names that get_primitives_names reports; the calculation covers
// the activated gestures whatever it holds.
BodyPosition::BodyPosition(std::shared_ptr<const BodypartData> raw_body_data, const UsedPrimitives& used_primitives)
    : _data(std::move(raw_body_data)) {
    const ClassData& data = loaded_class_data();
    // The triggers are read before the landmarks are looked at, so a malformed one fails the
    // construction even when no body was found.
    for (const std::string& name : data._extremity_primitives) {
        const std::string path = extremity_triggers_path + name + "/";
        located_in(ConfigEditor::FILE_NAME, extremity_triggers_path + name, [&] {
            const Json& landmark = _get_attr_of_activated_extremity("landmark", name);
            const Json& coordinates = _get_attr_of_activated_extremity("coordinates", name);
            if (!landmark.is_string()) throw TypeError(path + "landmark must be a text, not " + landmark.dump());
            if (!coordinates.is_array() || coordinates.size() != 2) {
                throw ValueError(path + "coordinates must hold two numbers, not " + coordinates.dump());
            }
            _extremity_dict.insert_or_assign(name, Extremity{landmark.get<std::string>(),
                                                             coordinate(coordinates, 0, path + "coordinates"),
                                                             coordinate(coordinates, 1, path + "coordinates")});
        });
    }
    if (used_primitives) {
        _used_primitives = *used_primitives;
    } else {
        _used_primitives = {data._primitives_names.begin(), data._primitives_names.end()};
    }
    // With null or empty data no primitive gets a value and the smoothing filter does not advance.
    if (_data && !_data->empty()) _calculate_primitives();
}

PrimitiveState BodyPosition::get_primitive(const std::string& name) const {
    const auto found = _primitives.find(name);
    // No value means that the primitive was not calculated, which is different from false.
    if (found == _primitives.end()) return std::nullopt;
    return found->second;
}

const PrimitiveNames& BodyPosition::get_primitives_names() const { return _used_primitives; }

void BodyPosition::_calculate_primitives() {
    _calculate_exercise_primitives();
    _calculate_extremity_primitives();
}

void BodyPosition::_calculate_exercise_primitives() {
    ClassData& data = loaded_class_data();
    // Only the full set of 33 landmarks can be classified. With the five extremities the exercises
    // stay without a value instead of becoming false, and the filter does not see the frame.
    if (data._exercise_primitives.empty() || _data->size() != pose_landmark_count) return;
    const PoseArray landmark_array = _convert_data_to_array(*_data);
    const PoseVotes scores = (*data._pose_classification)(landmark_array);
    const SmoothedVotes smoothed = (*data._filtered_pose_classification)(scores);
    // The comparison is strict: a smoothed vote of 5.0 gives false, 5.1 gives true.
    for (const auto& [class_name, vote] : smoothed) _primitives[class_name] = vote > exercise_vote_threshold;
}

const Coordinates* BodyPosition::_find_extremity_landmark(const std::string& name) const {
    // The configuration uses the extremity names. When the whole body is stored, the name is
    // translated first, so a trigger follows the same wrist or ankle whichever set the detector
    // stored.
    if (_data->size() == pose_landmark_count) return _data->find(whole_body_name(name));
    return _data->find(name);
}

void BodyPosition::_calculate_extremity_primitives() {
    for (const auto& [name, extremity] : _extremity_dict) {
        const Coordinates* landmark = _find_extremity_landmark(extremity.landmark);
        // A landmark that is absent leaves its trigger without a value.
        if (!landmark || landmark->size() < 2) continue;
        const double lx = (*landmark)[0], ly = (*landmark)[1];
        // The region is a square with its borders included: a trigger at (100, 200) holds for x
        // from 70 to 130 and y from 170 to 230.
        _primitives[name] = extremity.x - extremity_reach <= lx && lx <= extremity.x + extremity_reach &&
                            extremity.y - extremity_reach <= ly && ly <= extremity.y + extremity_reach;
    }
}

}  // namespace corvalo
