#include "head_module/face_shape_finder.hpp"

#include <dlib/image_processing.h>
#include <dlib/opencv/cv_image.h>

#include "core/errors.hpp"
#include "head_module/face_detector.hpp"

namespace corvalo {

struct FaceShapeFinder::Models {
    Models(std::size_t threads, InstructionSet instruction_set) : detector(threads, instruction_set) {}
    FaceDetector detector;
    dlib::shape_predictor predictor;
};

namespace {

dlib::shape_predictor load_predictor(const std::filesystem::path& model_path) {
    const std::string name = model_path.string();
    if (!std::filesystem::is_regular_file(model_path)) {
        throw RuntimeError("The face shape model " + name + " is missing");
    }
    dlib::shape_predictor predictor;
    try {
        dlib::deserialize(name) >> predictor;
    } catch (const std::exception& error) {
        throw RuntimeError("The face shape model " + name + " is damaged: " + error.what());
    }
    if (predictor.num_parts() != 68) {
        throw RuntimeError("The face shape model " + name + " has " + std::to_string(predictor.num_parts()) +
                           " points, not 68");
    }
    return predictor;
}

}  // namespace

FaceShapeFinder::FaceShapeFinder(const std::filesystem::path& model_path, std::size_t threads,
                                 InstructionSet instruction_set)
    : models_(std::make_unique<Models>(threads, instruction_set)) {
    models_->predictor = load_predictor(model_path);
}

FaceShapeFinder::~FaceShapeFinder() = default;

std::optional<FaceShape> FaceShapeFinder::find_first(const cv::Mat& grey) const {
    CV_Assert(grey.type() == CV_8UC1);
    const dlib::cv_image<unsigned char> image(grey);
    const std::vector<dlib::rectangle> faces = models_->detector(image);
    if (faces.empty()) return std::nullopt;
    const dlib::rectangle& face = faces.front();
    const dlib::full_object_detection shape = models_->detector.kernels().fit_shape(models_->predictor, image, face);
    FaceShape found{{face.left(), face.top(), face.right(), face.bottom()}, {}};
    for (unsigned long i = 0; i < found.points.size(); ++i) {
        const dlib::point& part = shape.part(i);
        found.points[i] = cv::Point(static_cast<int>(part.x()), static_cast<int>(part.y()));
    }
    return found;
}

}  // namespace corvalo
