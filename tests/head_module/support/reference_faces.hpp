#pragma once
// dlib's reference faces for the test pictures: box and 68 points at a given scaled width.

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvalo::testing {

struct ReferenceFace {
    std::filesystem::path image;  // the picture in the test data folder
    int width;                    // of the scaled picture
    int height;
    int faces;                    // how many the detector found; box and points are the first's
    std::array<long, 4> box;
    std::vector<std::array<int, 2>> points;
};

// The test data folder holding the face references, or an empty path when it is absent.
inline std::filesystem::path face_testdata_folder() {
    const std::filesystem::path folder(CORVALO_TESTDATA_DIR);
    return std::filesystem::is_regular_file(folder / "reference" / "faces-dlib-640.jsonl") ? folder
                                                                                          : std::filesystem::path();
}

// Every line of reference/faces-dlib-<width>.jsonl.
inline std::vector<ReferenceFace> reference_faces(const std::filesystem::path& testdata, int width) {
    std::ifstream in(testdata / "reference" / ("faces-dlib-" + std::to_string(width) + ".jsonl"));
    std::vector<ReferenceFace> faces;
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json json = nlohmann::json::parse(line);
        ReferenceFace face{testdata / json.at("image").get<std::string>(), json.at("width"), json.at("height"),
                           json.at("faces"), {}, {}};
        if (face.faces > 0) {
            face.box = json.at("box");
            face.points = json.at("points").get<std::vector<std::array<int, 2>>>();
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

}  // namespace corvalo::testing
