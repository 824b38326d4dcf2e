/*
 * Draws four overlays tied to a detected face. Each update reads its keywords through a reader
 * built on first use, then converts the points and replaces the element's state. Each
 * update_display checks that the optional values its draw method needs are present before calling
 * it, because the draw methods dereference them without a test. Landmarks are stored as fractions
 * and scaled to the face box only while drawing.
 */
#include "tools/display_elements/face_elements.hpp"

#include <cmath>
#include <numbers>

#include <opencv2/imgproc.hpp>

#include "tools/keyword_arguments.hpp"

namespace corvalo {

namespace {

Keyword point_keyword(const std::string& name) {
    return {name, shape::absent_or(shape::numbers(2)), Json(nullptr)};
}

Keyword landmarks_keyword() {
    return {"landmarks", shape::sequence_of(shape::numbers(2)), Json::array()};
}

std::optional<cv::Point2d> point_of(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return cv::Point2d(value[0].get<double>(), value[1].get<double>());
}

std::vector<cv::Point2d> points_of(const Json& values) {
    std::vector<cv::Point2d> points;
    // The dereference relies on the landmarks keyword accepting only number pairs: a null entry
    // would make point_of return an empty optional.
    for (const auto& value : values) points.push_back(*point_of(value));
    return points;
}

cv::Point pixel_of(const cv::Point2d& point) { return cv::Point(to_pixel(point.x), to_pixel(point.y)); }

// The pixel that a landmark given as fractions of the face box stands for.
cv::Point2d on_face_box(const cv::Point2d& top_left, const cv::Point2d& bottom_right, const cv::Point2d& landmark) {
    // The landmark (0.5, 0.25) in a box from (100, 100) to (300, 200) lands on (200, 125).
    // Fractions outside 0 to 1 are not held back and fall outside the box.
    const cv::Point2d size = bottom_right - top_left;
    return cv::Point2d(top_left.x + landmark.x * size.x, top_left.y + landmark.y * size.y);
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// The characters of the text up to each line break: "\r\n", "\r" or "\n"; a break at the end
// adds no empty line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        // Skips the second half of a "\r\n" pair, which would otherwise count as another break and
        // add an empty line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.push_back(std::move(line));
        // A moved-from string has an unspecified value, so it is cleared before the next line is
        // collected.
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

void FaceBoxElement::update(const Json& update_args) {
    static const KeywordReader reader("FaceBoxElement.update", {point_keyword("tl"), point_keyword("br")});
    // Reading comes before any member is assigned, so rejected keywords leave the old box in
    // place.
    const Json args = reader.read(update_args);
    _startPos = point_of(args.at("tl"));
    _endPos = point_of(args.at("br"));
}

void FaceBoxElement::update_display(cv::Mat& image) {
    if (_startPos && _endPos) drawBox(image);
}

// Both corners must be set before this is called.
cv::Mat& FaceBoxElement::drawBox(cv::Mat& image) const {
    cv::rectangle(image, pixel_of(*_startPos), pixel_of(*_endPos), colour("green"), 2, cv::LINE_8);
    return image;
}

void HeadPosElement::update(const Json& update_args) {
    static const KeywordReader reader(
        "HeadPosElement.update",
        {{"headInfo", shape::absent_or(shape::numbers(3)), Json(nullptr)}, point_keyword("headTl"),
         point_keyword("headBr")});
    const Json args = reader.read(update_args);
    // The angles are kept as JSON because drawing needs them twice: as text through dump() and as
    // doubles for the axes.
    _headInfo = args.at("headInfo").is_null() ? std::nullopt : std::optional<Json>(args.at("headInfo"));
    _headTl = point_of(args.at("headTl"));
    _headBr = point_of(args.at("headBr"));
}

void HeadPosElement::update_display(cv::Mat& image) {
    if (_headTl && _headBr && _headInfo) drawHeadPos(image);
}

// Needs both corners and the angles to be set, as update_display ensures.
cv::Mat& HeadPosElement::drawHeadPos(cv::Mat& image) const {
    const double width = _headBr->x - _headTl->x;
    const double height = _headBr->y - _headTl->y;
    const Json& yaw = (*_headInfo)[0];
    const Json& pitch = (*_headInfo)[1];
    const Json& roll = (*_headInfo)[2];
    // The closing break adds no fourth line, since split_lines drops an empty remainder. The
    // spaces around the breaks stay part of the lines.
    const std::string text = "yaw: " + yaw.dump() + " \r\n pitch: " + pitch.dump() + " \r\n roll: " +
                             roll.dump() + " \r\n";
    draw_text(image, text, cv::Point2d(0, 0));

    const double sin_y = std::sin(radians(yaw.get<double>())), cos_y = std::cos(radians(yaw.get<double>()));
    const double sin_p = std::sin(radians(pitch.get<double>())), cos_p = std::cos(radians(pitch.get<double>()));
    const double sin_r = std::sin(radians(roll.get<double>())), cos_r = std::cos(radians(roll.get<double>()));
    // The axes scale with the box's width alone: a box 200 pixels wide gives axes of at most 80
    // pixels.
    const double length = 0.4 * width;
    const cv::Point centre(to_pixel(_headTl->x + width / 2), to_pixel(_headTl->y + height / 2));
    // Takes a direction in units of the axis length, with y pointing down as in the image. The
    // offset is truncated separately and then added to the centre's whole pixels.
    const auto axis_end = [&](double dx, double dy) {
        return cv::Point(centre.x + to_pixel(length * dx), centre.y + to_pixel(length * dy));
    };
    // int(-v) equals -int(v) under truncation, so the upward green axis takes a negated step.
    const cv::Point red_end = axis_end(cos_r * cos_y + sin_y * sin_p * sin_r, cos_p * sin_r);
    // With all three angles at 0, red points right, green points up and blue shrinks to a dot at
    // the centre. A yaw of 90 alone turns blue to the right and shrinks red instead.
    const cv::Point green_end = axis_end(cos_r * sin_y * sin_p + cos_y * sin_r, -cos_p * cos_r);
    const cv::Point blue_end = axis_end(sin_y * cos_p, sin_p);
    cv::line(image, centre, red_end, Colour(0, 0, 255), 2, cv::LINE_8);
    cv::line(image, centre, green_end, Colour(0, 255, 0), 2, cv::LINE_8);
    cv::line(image, centre, blue_end, Colour(255, 0, 0), 2, cv::LINE_8);
    return image;
}

cv::Mat& HeadPosElement::draw_text(cv::Mat& img, const std::string& text, cv::Point2d uv_top_left,
                                   const TextSettings& settings) {
    cv::Point2d cursor = uv_top_left;
    for (const auto& line : split_lines(text)) {
        int baseline = 0;
        const cv::Size size = cv::getTextSize(line, settings.fontFace, settings.fontScale, settings.thickness, &baseline);
        // putText places text by its baseline, so the line's height is added to make the cursor
        // mark the top of the text.
        const cv::Point origin = pixel_of(cursor + cv::Point2d(0, size.height));
        // The outline has to be drawn first, since its thicker strokes would otherwise cover the
        // text.
        if (settings.outline_color) {
            cv::putText(img, line, origin, settings.fontFace, settings.fontScale, *settings.outline_color,
                        settings.thickness * 3, cv::LINE_AA);
        }
        cv::putText(img, line, origin, settings.fontFace, settings.fontScale, settings.color, settings.thickness,
                    cv::LINE_AA);
        // The step follows the measured height of the line just written: a height of 10 with the
        // default spacing moves the cursor down 15 pixels.
        cursor.y += size.height * settings.line_spacing;
    }
    return img;
}

void FaceLandMarkElement::update(const Json& update_args) {
    static const KeywordReader reader("FaceLandMarkElement.update",
                                      {landmarks_keyword(), point_keyword("headTl"), point_keyword("headBr")});
    const Json args = reader.read(update_args);
    _landMarks = points_of(args.at("landmarks"));
    _headTl = point_of(args.at("headTl"));
    _headBr = point_of(args.at("headBr"));
}

void FaceLandMarkElement::update_display(cv::Mat& image) {
    if (_headTl && _headBr) drawLandMarks(image);
}

cv::Mat& FaceLandMarkElement::drawLandMarks(cv::Mat& image) const {
    for (const auto& landmark : _landMarks) {
        // The landmark is scaled in doubles and truncated only at the end, so the fraction is not
        // lost before the box size is applied.
        cv::circle(image, pixel_of(on_face_box(*_headTl, *_headBr, landmark)), 2, Colour(255, 255, 0), 4);
    }
    return image;
}

void EyeGazeElement::update(const Json& update_args) {
    static const KeywordReader reader(
        "EyeGazeElement.update",
        {point_keyword("headTl"), point_keyword("headBr"), landmarks_keyword(), point_keyword("gaze")});
    const Json args = reader.read(update_args);
    _headTl = point_of(args.at("headTl"));
    _headBr = point_of(args.at("headBr"));
    _landmarks = points_of(args.at("landmarks"));
    _gaze = point_of(args.at("gaze"));
}

void EyeGazeElement::update_display(cv::Mat& image) {
    // drawGaze indexes landmarks 0 to 3 unchecked, hence the minimum of four. Further landmarks
    // are ignored.
    if (_headTl && _headBr && _gaze && _landmarks.size() >= 4) drawGaze(image);
}

cv::Mat& EyeGazeElement::drawGaze(cv::Mat& image) const {
    const double length = 0.4 * (_headBr->x - _headTl->x);
    // Positive gaze y points up while image y grows downward, hence the minus sign. A gaze of
    // (0.5, 0.25) with a box 200 pixels wide gives a length of 80 and a step of (40, -20).
    const cv::Point step(to_pixel(_gaze->x * length), to_pixel(-_gaze->y * length));
    // Takes the landmarks in pairs, 0 with 1 and then 2 with 3. Both arrows share the same step,
    // so they are parallel and equally long.
    for (const std::size_t first : {std::size_t{0}, std::size_t{2}}) {
        const cv::Point2d a = on_face_box(*_headTl, *_headBr, _landmarks[first]);
        const cv::Point2d b = on_face_box(*_headTl, *_headBr, _landmarks[first + 1]);
        const cv::Point start = pixel_of((a + b) / 2);
        cv::arrowedLine(image, start, start + step, Colour(0, 255, 0), 3);
    }
    return image;
}

}  // namespace corvalo
