/*
 * Finds a face in a grey picture and fits 68 points to it. The constructor builds the detector and
 * loads the shape model once, for all later searches. A search hands the first detected box to the
 * fitting kernel, then copies the result into plain arrays.
 */
#include "head_module/face_shape_finder.hpp"

#include <dlib/opencv/cv_image.h>

#include "core/errors.hpp"
#include "head_module/face_detector.hpp"
#include "head_module/shape_model.hpp"

namespace corvalo {

struct FaceShapeFinder::Models {
    Models(const std::filesystem::path& model_path, std::size_t threads, InstructionSet instruction_set)
        : detector(threads, instruction_set), shape(load_shape_model(model_path)) {}
    FaceDetector detector;
    ShapeModel shape;
};

FaceShapeFinder::FaceShapeFinder(const std::filesystem::path& model_path, std::size_t threads,
                                 InstructionSet instruction_set)
    : models_(std::make_unique<Models>(model_path, threads, instruction_set)) {
    // find_first fills a fixed array of 68 points, so a model of another size is refused here.
    if (models_->shape.parts() != 68) {
        throw RuntimeError("The face shape model " + model_path.string() + " has " +
                           std::to_string(models_->shape.parts()) + " points, not 68");
    }
}

// Defined where Models is complete, as unique_ptr needs the full type to delete it.
FaceShapeFinder::~FaceShapeFinder() = default;

std::optional<FaceShape> FaceShapeFinder::find_first(const cv::Mat& grey) const {
    CV_Assert(grey.type() == CV_8UC1);
    // Wraps the matrix's pixels without copying them.
    const dlib::cv_image<unsigned char> image(grey);
    const std::vector<dlib::rectangle> faces = models_->detector(image);
    if (faces.empty()) return std::nullopt;
    const dlib::rectangle& face = faces.front();
    const dlib::full_object_detection shape = models_->detector.kernels().fit_shape(models_->shape, image, face);
    // Both edges belong to the box: left 10 and right 19 span 10 pixels.
    FaceShape found{{face.left(), face.top(), face.right(), face.bottom()}, {}};
    for (unsigned long i = 0; i < found.points.size(); ++i) {
        const dlib::point& part = shape.part(i);
        found.points[i] = cv::Point(static_cast<int>(part.x()), static_cast<int>(part.y()));
    }
    return found;
}

void FaceShapeFinder::keep_pool_where_it_pays(int width, int height) {
    models_->detector.keep_pool_where_it_pays(width, height);
}

bool FaceShapeFinder::searches_on_pool() const { return models_->detector.searches_on_pool(); }

}  // namespace corvalo
