// The face detector's start-up choice of threads: whichever it keeps, it finds dlib's boxes.
#include "head_module/face_detector.hpp"

#include <gtest/gtest.h>

#include <dlib/image_processing/frontal_face_detector.h>

#include "head_module/support/face_pictures.hpp"

namespace corvalo {
namespace {

TEST(FaceDetectorThreads, OneThreadHasNoPoolToKeep) {
    FaceDetector detector(1, fastest_instruction_set());
    detector.keep_pool_where_it_pays(640, 480);
    EXPECT_FALSE(detector.searches_on_pool());
}

TEST(FaceDetectorThreads, TheBoxesAreDlibsWithWhicheverThreadsAreKept) {
    const auto pictures = testing::grey_face_pictures();
    if (pictures.empty()) GTEST_SKIP() << "no test data at " << CORVALO_TESTDATA_DIR;
    dlib::frontal_face_detector reference = dlib::get_frontal_face_detector();
    for (const InstructionSet instruction_set : supported_instruction_sets()) {
        SCOPED_TRACE(to_string(instruction_set));
        FaceDetector detector(2, instruction_set);
        EXPECT_TRUE(detector.searches_on_pool());
        // Timed on a picture of another size than those searched after it.
        detector.keep_pool_where_it_pays(320, 240);
        for (const auto& [name, grey] : pictures) {
            SCOPED_TRACE(name);
            const dlib::cv_image<unsigned char> image(grey);
            EXPECT_EQ(detector(image), reference(image));
        }
    }
}

}  // namespace
}  // namespace corvalo
