// The shape fit against dlib's shape predictor: the same points for the installed model on the test
// faces with their boxes moved, scaled, cut by the picture's border, tiny, empty and huge; the same
// points for random models of other sizes on random pictures; models that are not full trees refused.
#include "head_module/shape_model.hpp"

#include <cmath>
#include <functional>
#include <random>

#include <dlib/image_processing.h>
#include <dlib/opencv/cv_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/errors.hpp"
#include "head_module/face_search.hpp"
#include "head_module/support/reference_faces.hpp"
#include "support/temporary_data_folder.hpp"

namespace corvalo {
namespace {

using Forests = std::vector<std::vector<dlib::impl::regression_tree>>;

// Only the path is built here, during static initialisation; the file itself is first opened when
// a test asks the fixture for the installed predictor or model.
const std::filesystem::path installed_model =
    testing::shipped_data_folder() / "ml_models/head/shape_predictor_68_face_landmarks.dat";

// Runs dlib's predictor and the kernel under test on the same image and box, and takes dlib's
// result as the expectation. Points have whole-pixel coordinates and are compared without
// tolerance, so a rounding difference shows once it moves a point by a pixel.
void expect_dlibs_points(const FaceSearchKernels& kernels, const dlib::shape_predictor& predictor,
                         const ShapeModel& model, const cv::Mat& picture, const dlib::rectangle& box) {
    SCOPED_TRACE(::testing::Message() << "box " << box << " in " << picture.cols << " x " << picture.rows);
    // The wrapper shares the picture's pixels instead of copying them, so the picture must be
    // single-channel 8-bit and outlive both calls.
    const dlib::cv_image<unsigned char> image(picture);
    const dlib::full_object_detection expected = predictor(image, box);
    const dlib::full_object_detection found = kernels.fit_shape(model, image, box);
    EXPECT_EQ(found.get_rect(), expected.get_rect());
    // A differing count has to end the comparison here, since the loop indexes both results by the
    // same i. The assertion leaves only this helper; the caller goes on with its next box.
    ASSERT_EQ(found.num_parts(), expected.num_parts());
    for (unsigned long i = 0; i < found.num_parts(); ++i) EXPECT_EQ(found.part(i), expected.part(i)) << "point " << i;
}

// The face's box and boxes around it that the fit must take as dlib does; the last so large that a
// point moves by a pixel when its coordinate changes in the last bits.
std::vector<dlib::rectangle> boxes_around(const dlib::rectangle& face) {
    const dlib::point centre = dlib::center(face);
    // The sizes multiply before dividing because the arithmetic is whole-numbered: 55 / 100 alone
    // would be 0. The casts to long keep the shifts signed, as width() and height() are unsigned;
    // a face 90 wide and 80 high then starts at (-30, -20), partly outside the picture. The next
    // two boxes are a single pixel and an empty one whose right edge lies one left of its left
    // edge. In the last, about 2^26 wide, a float step of 2^-24 in a relative coordinate is worth
    // 4 pixels.
    return {face,
            dlib::translate_rect(face, 23, -17),
            dlib::translate_rect(face, -31, 12),
            dlib::centered_rect(centre, face.width() * 55 / 100, face.height() * 55 / 100),
            dlib::centered_rect(centre, face.width() * 19 / 10, face.height() * 19 / 10),
            dlib::translate_rect(face, -face.left() - static_cast<long>(face.width()) / 3,
                                 -face.top() - static_cast<long>(face.height()) / 4),
            dlib::rectangle(centre, centre),
            dlib::rectangle(centre.x(), centre.y(), centre.x() - 1, centre.y() - 1),
            dlib::rectangle(-(1l << 25), -(1l << 25), 1l << 25, 1l << 25)};
}

cv::Mat random_picture(int rows, int cols, std::mt19937& random) {
    // Both bounds are inclusive, so every grey level can occur. The distribution is over int
    // because the standard does not allow character types here.
    std::uniform_int_distribution<int> value(0, 255);
    cv::Mat picture(rows, cols, CV_8UC1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) picture.at<unsigned char>(r, c) = static_cast<unsigned char>(value(random));
    }
    return picture;
}

// Random cascades of full trees of `depth`, each reading `pixels` feature pixels, their leaves of
// widely spread sizes so that adding them in another order gives other floats.
struct RandomModel {
    // Two values per point, so 68 points make 136 floats.
    dlib::matrix<float, 0, 1> initial_shape;
    // Indexed by cascade, then tree; pixel_coordinates has the same outer index, one list of
    // feature pixels per cascade.
    Forests forests;
    std::vector<std::vector<dlib::vector<float, 2>>> pixel_coordinates;

    // All draws come from the caller's generator, so adding or removing one changes every model
    // and picture drawn after it. `pixels` must be at least 1, or the upper bound pixels - 1 wraps
    // round.
    RandomModel(long parts, std::size_t cascades, std::size_t trees, unsigned depth, unsigned long pixels,
                std::mt19937& random) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_real_distribution<float> spread(-4.0f, -1.0f);
        initial_shape.set_size(2 * parts);
        // Starts the points between 0.1 and 0.9 of the box, away from its edges.
        for (long i = 0; i < initial_shape.size(); ++i) initial_shape(i) = 0.1f + 0.8f * unit(random);
        std::uniform_int_distribution<unsigned long> pixel(0, pixels - 1);
        std::uniform_real_distribution<float> threshold(-60.0f, 60.0f);
        // A full tree of depth 4 has 16 leaves and 15 splits; one of depth 1 has 2 leaves and a
        // single split.
        const unsigned long leaves = 1ul << depth;
        forests.resize(cascades);
        pixel_coordinates.resize(cascades);
        for (std::size_t c = 0; c < cascades; ++c) {
            for (unsigned long p = 0; p < pixels; ++p) {
                // Coordinates run from -0.2 to 1.2 of the box, so some feature pixels lie outside
                // it, and outside the picture when the box touches the border.
                pixel_coordinates[c].emplace_back(1.4f * unit(random) - 0.2f, 1.4f * unit(random) - 0.2f);
            }
            forests[c].resize(trees);
            for (dlib::impl::regression_tree& tree : forests[c]) {
                for (unsigned long s = 0; s + 1 < leaves; ++s) {
                    // The two pixel indices are drawn independently and may be equal; the split
                    // then compares a difference of zero with its threshold.
                    tree.splits.push_back({pixel(random), pixel(random), threshold(random)});
                }
                tree.leaf_values.resize(leaves);
                for (dlib::matrix<float, 0, 1>& leaf : tree.leaf_values) {
                    leaf.set_size(2 * parts);
                    for (long i = 0; i < leaf.size(); ++i) {
                        // A value in [-1, 1) is scaled by a power of ten between 10^-4 and 10^-1.
                        // Draws of 0.75 and an exponent of -2 give 0.5 * 0.01 = 0.005.
                        leaf(i) = (2.0f * unit(random) - 1.0f) * std::pow(10.0f, spread(random));
                    }
                }
            }
        }
    }

    // The predictor owns copies of everything it needs, so it may outlive this model, as it does
    // when built from a temporary.
    dlib::shape_predictor predictor() const { return {initial_shape, forests, pixel_coordinates}; }
};

class ShapeFit : public ::testing::TestWithParam<InstructionSet> {
protected:
    static const dlib::shape_predictor& installed_predictor() {
        // Function-local statics read the installed file once per process, however many tests and
        // instruction sets use it. The lambda is needed because dlib reads into an existing object
        // while the static is const.
        static const dlib::shape_predictor predictor = [] {
            dlib::shape_predictor read;
            dlib::deserialize(installed_model.string()) >> read;
            return read;
        }();
        return predictor;
    }
    static const ShapeModel& installed_shape_model() {
        // Read by the project's own loader from the same file, so an error in loading also shows
        // up as differing points.
        static const ShapeModel model = load_shape_model(installed_model);
        return model;
    }

    testing::TemporaryDataFolder folder;
};

TEST_P(ShapeFit, GivesDlibsPointsOnTheTestFacesWithBoxesAroundThem) {
    const auto testdata = testing::face_testdata_folder();
    if (testdata.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    const FaceSearchKernels& kernels = face_search_kernels(GetParam());
    std::size_t faces = 0;
    for (const testing::ReferenceFace& face : testing::reference_faces(testdata, 640)) {
        if (face.faces == 0) continue;
        SCOPED_TRACE(face.image);
        cv::Mat picture = cv::imread(face.image.string(), cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(picture.empty());
        // The reference box is in the coordinates of the scaled picture, so the resize has to come
        // before the box is used.
        cv::resize(picture, picture, cv::Size(face.width, face.height), 0, 0, cv::INTER_AREA);
        const dlib::rectangle box(face.box[0], face.box[1], face.box[2], face.box[3]);
        for (const dlib::rectangle& around : boxes_around(box)) {
            expect_dlibs_points(kernels, installed_predictor(), installed_shape_model(), picture, around);
        }
        // Four times as large: the points show the shape four times as finely.
        if (faces++ < 2) {
            // The post-increment counts every face but enlarges only the first two, which bounds
            // the cost of the large pictures.
            cv::Mat large;
            cv::resize(picture, large, cv::Size(), 4, 4, cv::INTER_NEAREST);
            const dlib::rectangle large_box(4 * box.left(), 4 * box.top(), 4 * box.right(), 4 * box.bottom());
            expect_dlibs_points(kernels, installed_predictor(), installed_shape_model(), large, large_box);
        }
    }
    // Without this the test would pass if the reference list were empty or held hardly any faces;
    // at least six must have been compared.
    EXPECT_GT(faces, 5u);
}

TEST_P(ShapeFit, GivesDlibsPointsForRandomModelsOfOtherSizesOnRandomPictures) {
    const FaceSearchKernels& kernels = face_search_kernels(GetParam());
    // The fixed seed gives every instruction set the same models and pictures.
    std::mt19937 random(5);
    struct Size {
        long parts;
        std::size_t cascades, trees;
        unsigned depth;
        unsigned long pixels;
    };
    // The leaves hold 136, 10, 34 and 2 floats: the first is a multiple of 8, the others not even
    // of 4, so both whole vectors and leftovers occur.
    for (const Size& size : {Size{68, 3, 20, 4, 50}, Size{5, 2, 9, 1, 3}, Size{17, 4, 7, 6, 80}, Size{1, 2, 3, 2, 4}}) {
        SCOPED_TRACE(::testing::Message() << size.parts << " points, depth " << size.depth);
        const dlib::shape_predictor predictor = RandomModel(size.parts, size.cascades, size.trees, size.depth,
                                                            size.pixels, random)
                                                    .predictor();
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the loader opens it. Each size overwrites the last one's file.
        dlib::serialize((folder.folder() / "random.dat").string()) << predictor;
        const ShapeModel model = load_shape_model(folder.folder() / "random.dat");
        ASSERT_EQ(model.parts(), static_cast<std::size_t>(size.parts));
        for (const auto& [rows, cols] : {std::pair{300, 400}, std::pair{41, 23}}) {
            const cv::Mat picture = random_picture(rows, cols, random);
            // For 41 rows and 23 columns this is left 4, top 6, right 17, bottom 32.
            const dlib::rectangle middle(cols / 5, rows / 6, cols * 3 / 4, rows * 4 / 5);
            for (const dlib::rectangle& box : boxes_around(middle)) {
                expect_dlibs_points(kernels, predictor, model, picture, box);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Supported, ShapeFit, ::testing::ValuesIn(supported_instruction_sets()),
                         [](const auto& info) { return to_string(info.param); });

TEST(ShapeModelFile, ModelsThatAreNotFullTreesOfOneDepthAreRefusedNamingTheFile) {
    const testing::TemporaryDataFolder folder;
    const std::string file = (folder.folder() / "broken.dat").string();
    std::mt19937 random(3);
    // Sound means 2 cascades of 3 trees, each with 7 splits and 8 leaves of 8 floats, reading
    // pixels 0 to 9. The faults below are measured against these numbers.
    const RandomModel sound(4, 2, 3, 3, 10, random);
    // Each fault breaks one rule: 7 leaves for 7 splits; index 10, the first past the pixels; 6
    // floats where 8 belong; and 3 splits with 4 leaves, a full tree in itself but of depth 2
    // among trees of depth 3.
    const std::vector<std::pair<const char*, std::function<void(Forests&)>>> faults{
        {"a leaf missing", [](Forests& forests) { forests[1][2].leaf_values.pop_back(); }},
        {"a pixel not sampled", [](Forests& forests) { forests[0][1].splits[3].idx2 = 10; }},
        {"a leaf of another size", [](Forests& forests) { forests[1][0].leaf_values[5].set_size(6); }},
        {"a tree of another depth",
         [](Forests& forests) {
             forests[1][1].splits.resize(3);
             forests[1][1].leaf_values.resize(4);
         }},
    };
    for (const auto& [fault, make] : faults) {
        SCOPED_TRACE(fault);
        // A fresh copy for each case keeps the faults from adding up.
        Forests forests = sound.forests;
        make(forests);
        dlib::serialize(file) << dlib::shape_predictor(sound.initial_shape, forests, sound.pixel_coordinates);
        EXPECT_THAT([&] { load_shape_model(file); }, ::testing::ThrowsMessage<RuntimeError>(::testing::HasSubstr(
                                                         "The face shape model " + file + " is damaged")));
    }
}

}  // namespace
}  // namespace corvalo
