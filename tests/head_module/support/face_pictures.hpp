#pragma once
// The grey face pictures of the test data that the face search kernels' tests run on.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "head_module/support/reference_faces.hpp"

namespace corvalo::testing {

// Each picture's name with its grey image; none when the test data is absent.
inline std::vector<std::pair<std::string, cv::Mat>> grey_face_pictures() {
    const auto testdata = face_testdata_folder();
    std::vector<std::pair<std::string, cv::Mat>> pictures;
    if (testdata.empty()) return pictures;
    for (const char* name : {"face_neutral_frontal_grace_hopper.jpg", "face_smiling_astronaut_eileen_collins.png"}) {
        cv::Mat picture = cv::imread((testdata / "faces" / name).string(), cv::IMREAD_GRAYSCALE);
        if (picture.empty()) throw std::runtime_error(std::string("cannot read the test picture ") + name);
        pictures.emplace_back(name, std::move(picture));
    }
    return pictures;
}

}  // namespace corvalo::testing
