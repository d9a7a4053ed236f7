// Lesson sources: the model of one lesson and the parser of its UTF-8 text (see lessons/README.md).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lessonc {

// An error in a lesson: the file, the line (0 when it concerns no line) and what is wrong.
class LessonError : public std::runtime_error {
public:
    LessonError(std::string file, int line, const std::string &what);
    const std::string &file() const { return m_file; }
    int line() const { return m_line; }
    const std::string &what_() const { return m_what; }

private:
    std::string m_file;
    int m_line;
    std::string m_what;
};

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color &) const = default;
};

struct Fill {
    enum class Kind { None, Solid, Linear, Radial };
    Kind kind = Kind::None;
    Color a, b;        // Solid uses a; gradients run from a to b
    double angle = 90; // Linear: direction in degrees, 0 = left to right, 90 = top to bottom
};

struct Stroke {
    bool on = false;
    Color color;
    double width = 2; // pixels
};

enum class Align { Left, Center, Right };

// Fades in and/or moves into place over some frames, after an optional delay.
struct Anim {
    int fadeFrames = 0;
    int moveFrames = 0;
    double dx = 0, dy = 0; // start offset from the final place, pixels
    int delay = 0;
    bool any() const { return fadeFrames > 0 || moveFrames > 0; }
    int length() const { return delay + std::max(fadeFrames, moveFrames); }
};

// A run of text; emphasised runs take the theme's accent colour.
struct Span {
    std::u32string text;
    bool emphasis = false;
};

struct TextStyle {
    std::optional<double> size;
    std::optional<Color> color;
    std::optional<Align> align;
};

// One drawing command of a figure, in figure coordinates (pixels, y down).
struct FigureItem {
    enum class Kind { Rect, Circle, Ellipse, Line, Arrow, Polygon, NumberLine, Label, Picture };
    Kind kind = Kind::Rect;
    int line = 0;
    std::vector<double> v;                         // numbers as the command gives them
    std::vector<std::pair<double, double>> points; // polygon
    Fill fill;
    Stroke stroke;
    double radius = 0;      // rect corners
    std::vector<Span> text; // label
    TextStyle style;        // label
    std::string file;       // picture
    // number line
    double step = 1;
    std::vector<double> marks;
    std::vector<std::pair<double, double>> jumps;
    std::vector<std::u32string> tickLabels;
    bool labels = true;
    Anim anim;
};

struct Element {
    enum class Kind { Heading1, Heading2, Paragraph, Bullet, Numbered, Space, Table, Figure, Picture, Flow };
    Kind kind = Kind::Paragraph;
    int line = 0;
    std::vector<Span> spans; // text elements
    TextStyle style;
    int number = 0; // Numbered
    Anim anim;
    // Space: height; Flow: x, y, width
    std::vector<double> v;
    // Table
    std::vector<std::vector<std::vector<Span>>> rows;
    double cellWidth = 0; // 0: fit the widest cell of each column
    bool header = true;
    // Figure and Picture
    double width = 0, height = 0;
    std::optional<std::pair<double, double>> at;
    std::vector<FigureItem> items;
    std::string file;
};

struct Page {
    int line = 0;
    std::vector<std::string> caption; // lines
    std::vector<Element> elements;
    Color background;      // alpha 0: theme default
    std::string narration; // MP3 file beside the source, played as the page's streaming sound
    int narrationLine = 0;
};

struct Lesson {
    std::string file;
    std::string dir; // directory of the source, for pictures
    std::optional<int> number;
    std::string title;
    std::string theme = "blue";
    std::string font; // empty: default
    int titleLine = 0;
    std::vector<Page> pages;
};

// Parses a lesson source; throws LessonError for every mistake.
Lesson parseLesson(const std::string &text, const std::string &file);
Lesson parseLessonFile(const std::string &path);

// Colours by name or #rrggbb / #rrggbbaa; nullopt when unknown.
std::optional<Color> parseColor(const std::string &s);

std::u32string toUtf32(const std::string &utf8);
std::string toUtf8(const std::u32string &s);

} // namespace lessonc
