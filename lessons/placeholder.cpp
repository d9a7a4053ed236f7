/*
 * Builds each placeholder lesson as a one-frame movie and wraps it into a store container. The
 * lesson number is drawn as seven-segment rectangles by ShapeBuilder, and each page gets a shape
 * of its own: a bar and the page's digits. A sprite shows one page shape per frame, and each frame
 * runs a script that stops the sprite and can set _root.tt to a caption. The root frame places the
 * number and the sprite and sets koj1 to the marker or the lesson number. placeholderContainer
 * serialises that movie with writeMovie, passes it through wrapMovie and throws if wrapping fails.
 */
#include "lessons/placeholder.h"

#include "store/container.h"
#include "swf/format/actions.h"

#include <algorithm>
#include <climits>
#include <random>
#include <stdexcept>

namespace lessons {

namespace sf = swf::format;

namespace {

// All coordinates are in twips, 20 per pixel, so the stage is 550×400 pixels.
constexpr std::int32_t kTwips = 20;
constexpr std::int32_t kStageWidth = 550 * kTwips;
constexpr std::int32_t kStageHeight = 400 * kTwips;
constexpr std::uint16_t kLessonNumberShape = 1;
constexpr std::uint16_t kFirstPageShape = 10;
constexpr std::uint16_t kPageClip = 200;
constexpr std::uint16_t kFillerTag = 1000; // no tag of that code exists

// Seven-segment digits: bits a (top), b (upper right), c (lower right), d (bottom), e (lower left),
// f (upper left), g (middle).
constexpr std::uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// A rectangle given by its top-left corner and size, in twips.
struct Box {
    std::int32_t x, y, w, h;
};

// Collects rectangles into one shape with a single solid fill and tracks their combined bounds.
class ShapeBuilder {
public:
    // This is the only fill style; the first rect selects it with fillStyle1 = 1.
    explicit ShapeBuilder(sf::Rgba color) {
        sf::FillStyle fill;
        fill.color = color;
        m_shape.styles.fillStyles.push_back(fill);
    }

    void rect(Box b) {
        sf::StyleChangeRecord move;
        move.moveX = b.x;
        move.moveY = b.y;
        // The fill is selected only on the first move; later rectangles keep it.
        if (m_shape.records.empty())
            move.fillStyle1 = 1;
        m_shape.records.emplace_back(move);
        // Right, down, left, up: the four edges return to the starting corner, closing each
        // rectangle; Box{0, 0, 480, 120} ends back at (0, 0).
        m_shape.records.emplace_back(sf::StraightEdgeRecord{b.w, 0});
        m_shape.records.emplace_back(sf::StraightEdgeRecord{0, b.h});
        m_shape.records.emplace_back(sf::StraightEdgeRecord{-b.w, 0});
        m_shape.records.emplace_back(sf::StraightEdgeRecord{0, -b.h});
        // The bounds start inverted (INT32_MAX minimums, INT32_MIN maximums), so the first
        // rectangle sets them outright.
        m_bounds.xMin = std::min(m_bounds.xMin, b.x);
        m_bounds.yMin = std::min(m_bounds.yMin, b.y);
        m_bounds.xMax = std::max(m_bounds.xMax, b.x + b.w);
        m_bounds.yMax = std::max(m_bounds.yMax, b.y + b.h);
    }

    // The decimal digits of n, each w by h with strokes t thick, left to right from (x, y).
    void number(int n, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t t) {
        // Each digit steps right by w + 2t; lesson 42 with w = 1200 and t = 240 puts the second
        // digit at x = 1680.
        const std::string digits = std::to_string(n);
        for (char ch : digits) {
            digit(kSegments[ch - '0'], x, y, w, h, t);
            x += w + t * 2;
        }
    }

    sf::DefineShape shape(std::uint16_t id) const {
        sf::DefineShape s;
        s.version = 1;
        s.id = id;
        // An empty shape gets a zero Rect instead of the inverted starting bounds.
        s.bounds = m_shape.records.empty() ? sf::Rect{} : m_bounds;
        s.shape = m_shape;
        return s;
    }

private:
    // Segments touch but never overlap, so any fill rule paints their union.
    void digit(std::uint8_t segs, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               std::int32_t t) {
        // mid is the top of the middle bar, centred in the digit: y = 0, h = 2200 and t = 240 give
        // mid = 980.
        const std::int32_t mid = y + (h - t) / 2;
        // The vertical segments fit between the bars: b runs from below a to mid, and c from below
        // g to above d, so boxes share edges only.
        const Box boxes[7] = {
            {x, y, w, t},                                 // a
            {x + w - t, y + t, t, mid - y - t},           // b
            {x + w - t, mid + t, t, y + h - t - mid - t}, // c
            {x, y + h - t, w, t},                         // d
            {x, mid + t, t, y + h - t - mid - t},         // e
            {x, y + t, t, mid - y - t},                   // f
            {x, mid, w, t},                               // g
        };
        // Bit i selects boxes[i] in a–g order; 0x06 sets b and c and draws a "1".
        for (int i = 0; i < 7; ++i)
            if (segs & (1u << i))
                rect(boxes[i]);
    }

    sf::ShapeWithStyle m_shape;
    sf::Rect m_bounds{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
};

sf::PushValue pushString(std::string s) {
    sf::PushValue v;
    v.type = sf::PushValue::Type::String;
    v.string = std::move(s);
    return v;
}

// `name = value;` for each pair, then stop().
sf::DoAction script(const std::vector<std::pair<std::string, std::string>> &assignments) {
    // Each assignment pushes the name and then the value, and SetVariable takes both off the
    // stack.
    std::vector<sf::Action> actions;
    for (const auto &[name, value] : assignments) {
        actions.push_back(
            sf::makeAction(sf::ActionCode::Push, sf::op::Push{{pushString(name), pushString(value)}}));
        actions.push_back(sf::makeAction(sf::ActionCode::SetVariable));
    }
    // Stop halts the timeline on the frame that runs this script; End terminates the action list.
    actions.push_back(sf::makeAction(sf::ActionCode::Stop));
    actions.push_back(sf::makeAction(sf::ActionCode::End));
    return sf::DoAction{sf::encodeActions(actions)};
}

sf::PlaceObject2 place(std::uint16_t depth, std::uint16_t id, std::int32_t x, std::int32_t y) {
    sf::PlaceObject2 p;
    p.depth = depth;
    p.characterId = id;
    p.matrix = sf::Matrix::translation(x, y);
    return p;
}

} // namespace

// One to five pages, cycling with the number; lesson 7 has 1 + 7 % 5 = 3 pages.
int placeholderPages(int number) {
    return 1 + number % 5;
}

std::string placeholderCaption(int number, int page) {
    std::string caption = "第" + std::to_string(number) + "课 第" + std::to_string(page) + "页";
    // The last page of longer lessons has a second line.
    if (page >= 3 && page == placeholderPages(number))
        caption += "\n示例课程，正式课程待补";
    return caption;
}

PlaceholderLesson placeholderLesson(int number) {
    PlaceholderLesson l;
    l.number = number;
    l.pages = placeholderPages(number);
    return l;
}

sf::Movie placeholderMovie(const PlaceholderLesson &lesson) {
    // Numbers must be non-negative and pages at most 999.
    if (lesson.number < 0 || lesson.pages < 0 || lesson.pages > 999)
        throw std::invalid_argument("placeholder lesson out of range");
    sf::Movie m;
    m.header.compression = sf::Compression::Zlib;
    m.header.version = 6;
    m.header.frameSize = {0, kStageWidth, 0, kStageHeight};
    // The header frame rate is 8.8 fixed point, so 12 << 8 is 12 frames per second.
    m.header.frameRate = 12 << 8;
    m.header.frameCount = 1;

    // A tint of 0–63 from the number; lesson 5 gives 185 % 64 = 57 and a background of (252, 240,
    // 227).
    const auto hue = static_cast<std::uint8_t>(lesson.number * 37 % 64);
    m.tags.emplace_back(sf::SetBackgroundColor{
        {static_cast<std::uint8_t>(224 + hue / 2), 240, static_cast<std::uint8_t>(255 - hue / 2), 255}});

    ShapeBuilder lessonNumber({30, 60, 140, 255});
    // Digits 60×110 pixels with 12-pixel strokes.
    lessonNumber.number(lesson.number, 0, 0, 60 * kTwips, 110 * kTwips, 12 * kTwips);
    m.tags.emplace_back(lessonNumber.shape(kLessonNumberShape));

    for (int page = 1; page <= lesson.pages; ++page) {
        ShapeBuilder pageNumber({200, 40, 30, 255});
        // A bar 24 pixels long per page: page 3 is 72 pixels, which is 1440 twips.
        pageNumber.rect({0, 0, 24 * kTwips * page, 6 * kTwips}); // a bar as long as the page number
        pageNumber.number(page, 0, 12 * kTwips, 30 * kTwips, 55 * kTwips, 6 * kTwips);
        m.tags.emplace_back(pageNumber.shape(static_cast<std::uint16_t>(kFirstPageShape + page)));
    }

    sf::DefineSprite clip;
    clip.id = kPageClip;
    // pages + 1 frames: an empty first frame, then one frame per page.
    clip.frameCount = static_cast<std::uint16_t>(lesson.pages + 1);
    // The first frame only stops, so the clip rests on a blank frame.
    clip.tags.emplace_back(script({}));
    clip.tags.emplace_back(sf::ShowFrame{});
    for (int page = 1; page <= lesson.pages; ++page) {
        // Each later page removes the previous shape at depth 1 before placing its own; page 1 has
        // nothing to remove.
        if (page > 1)
            clip.tags.emplace_back(sf::RemoveObject2{1});
        clip.tags.emplace_back(place(1, static_cast<std::uint16_t>(kFirstPageShape + page), 0, 0));
        std::vector<std::pair<std::string, std::string>> caption;
        // Without captions, each page's script only stops the clip.
        if (lesson.captions)
            caption.emplace_back("_root.tt", placeholderCaption(lesson.number, page));
        clip.tags.emplace_back(script(caption));
        clip.tags.emplace_back(sf::ShowFrame{});
    }
    clip.tags.emplace_back(sf::End{});
    m.tags.emplace_back(std::move(clip));

    if (lesson.fillerBytes > 0) {
        // Seeded by the lesson number, so the filler repeats for each lesson; random bytes resist
        // the zlib compression, so the filler adds about fillerBytes to the file.
        std::mt19937 random(static_cast<std::uint32_t>(lesson.number));
        sf::UnknownTag filler{kFillerTag, std::vector<std::uint8_t>(lesson.fillerBytes)};
        std::generate(filler.data.begin(), filler.data.end(),
                      [&] { return static_cast<std::uint8_t>(random()); });
        m.tags.emplace_back(std::move(filler));
    }

    // The lesson number goes at (40, 40) pixels on depth 1 and the page clip at (40, 200) pixels
    // on depth 2.
    m.tags.emplace_back(place(1, kLessonNumberShape, 40 * kTwips, 40 * kTwips));
    sf::PlaceObject2 pages = place(2, kPageClip, 40 * kTwips, 200 * kTwips);
    pages.name = lesson.clipName;
    m.tags.emplace_back(std::move(pages));
    // koj1 falls back to the lesson number when no marker is set.
    m.tags.emplace_back(script({{"koj1", lesson.marker.value_or(std::to_string(lesson.number))}}));
    m.tags.emplace_back(sf::ShowFrame{});
    m.tags.emplace_back(sf::End{});
    return m;
}

std::vector<std::uint8_t> placeholderContainer(const PlaceholderLesson &lesson) {
    const std::vector<std::uint8_t> cws = sf::writeMovie(placeholderMovie(lesson), true);
    // The serialised movie is wrapped; a wrapping error becomes an exception that names the
    // lesson.
    store::WrapResult wrapped = store::wrapMovie(cws);
    if (!wrapped.ok())
        throw std::runtime_error("placeholder lesson " + std::to_string(lesson.number) + ": " +
                                 wrapped.error);
    return std::move(wrapped.container);
}

} // namespace lessons
