#pragma once
// The face overlays: the face box, the head's angles and axes, face landmark dots and gaze arrows.
// Each draws only while it holds a face box; every update replaces its whole state, so an update
// without keywords hides it. Points are [x, y] number pairs in frame pixels; face landmarks are
// [u, v] fractions of the face box.

#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "tools/display_element.hpp"

namespace corvalo {

class FaceBoxElement : public DisplayElement {
public:
    FaceBoxElement() = default;
    // Keywords `tl` and `br`, points or null (default null).
    void update(const Json& update_args) override;
    void update_display(cv::Mat& image) override;
    // A green outline, 2 pixels thick, from `_startPos` to `_endPos` truncated to integers.
    cv::Mat& drawBox(cv::Mat& image) const;

private:
    std::optional<cv::Point2d> _startPos;
    std::optional<cv::Point2d> _endPos;
};

// The settings of `HeadPosElement::draw_text`, with their defaults.
struct TextSettings {
    Colour color{255, 255, 255};
    double fontScale = 0.5;
    int thickness = 1;
    int fontFace = cv::FONT_HERSHEY_SIMPLEX;
    std::optional<Colour> outline_color = Colour(0, 0, 0);  // none: no outline
    double line_spacing = 1.5;                               // in text heights
};

class HeadPosElement : public DisplayElement {
public:
    HeadPosElement() = default;
    // Keywords `headInfo` ([yaw, pitch, roll] in degrees or null), `headTl`, `headBr` (points or
    // null); all default to null.
    void update(const Json& update_args) override;
    // Draws while the face box is present and the angles are known.
    void update_display(cv::Mat& image) override;
    // The three angles as text at the top left, then the red, green and blue head axes from the
    // centre of the face box.
    cv::Mat& drawHeadPos(cv::Mat& image) const;
    // Writes `text` line by line (lines split at line breaks) from `uv_top_left` down, each line
    // anti-aliased over an outline three times as thick. Returns `img`.
    static cv::Mat& draw_text(cv::Mat& img, const std::string& text, cv::Point2d uv_top_left,
                              const TextSettings& settings = {});

private:
    std::optional<Json> _headInfo;
    std::optional<cv::Point2d> _headTl;
    std::optional<cv::Point2d> _headBr;
};

class FaceLandMarkElement : public DisplayElement {
public:
    FaceLandMarkElement() = default;
    // Keywords `landmarks` (array of [u, v], default empty), `headTl`, `headBr` (points or null).
    void update(const Json& update_args) override;
    void update_display(cv::Mat& image) override;
    // A cyan dot (radius 2, stroke 4) on every landmark.
    cv::Mat& drawLandMarks(cv::Mat& image) const;

private:
    std::optional<cv::Point2d> _headTl;
    std::optional<cv::Point2d> _headBr;
    std::vector<cv::Point2d> _landMarks;
};

class EyeGazeElement : public DisplayElement {
public:
    EyeGazeElement() = default;
    // Keywords `headTl`, `headBr` (points or null), `landmarks` (array of [u, v], default empty),
    // `gaze` ([x, y] or null, positive y pointing up).
    void update(const Json& update_args) override;
    // Draws while the face box, the gaze and at least four landmarks are present.
    void update_display(cv::Mat& image) override;
    // Two green arrows along the gaze, from the midpoints of landmarks 0-1 and 2-3.
    cv::Mat& drawGaze(cv::Mat& image) const;

private:
    std::optional<cv::Point2d> _headTl;
    std::optional<cv::Point2d> _headBr;
    std::optional<cv::Point2d> _gaze;
    std::vector<cv::Point2d> _landmarks;
};

}  // namespace corvalo
