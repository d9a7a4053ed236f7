/*
 * Turns the player's current display list into a renderer Scene. convert() recurses over each
 * object, copying depth, transform, colour transform, visibility and character id into a
 * DisplayItem. It also attaches script masks, rebuilds resized or script-made text-field layouts
 * and expands clips and buttons into containers; leaves the library cannot classify are dropped.
 * DrawingBuilder turns drawing-API commands into one SWF shape, used for clips' scripted drawings
 * and for the focus frame that BuildScene appends last.
 */
#include "moviehost/scenebuilder.h"

#include "swf/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace moviehost {

namespace {

using swf::display::DisplayKind;
using swf::display::DisplayObject;
using swf::display::MovieClip;
using swf::render::DisplayItem;
using swf::render::ItemKind;

// The argument order matches QTransform(m11, m12, m21, m22, dx, dy).
QTransform toQ(const swf::display::Transform &t) {
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

// The drawing API's commands as one shape. Every fill (beginFill to endFill) gets styles of its
// own, so that it is drawn with its lines over what was drawn before; lines drawn outside a fill
// get a group of their own too. A fill is closed back to where its contour started.
class DrawingBuilder {
public:
    // Pen, open group and fill state live in members, and m_out is moved out at the end, so each
    // builder serves one build; both callers make a fresh one.
    swf::format::ShapeWithStyle build(const std::vector<MovieClip::DrawCommand> &commands) {
        using Kind = MovieClip::DrawCommand::Kind;
        for (const auto &c : commands) {
            switch (c.kind) {
            case Kind::LineStyle:
                setLine(c);
                break;
            case Kind::BeginFill: {
                // Starting a fill ends any open one first, closing its contour, so fills never
                // nest.
                endFill();
                swf::format::FillStyle fill;
                if (c.gradient)
                    fill = *c.gradient;
                else
                    fill.color = rgba(c.rgb, c.alpha);
                group(fill);
                break;
            }
            case Kind::EndFill:
                if (m_filling)
                    endFill();
                break;
            case Kind::MoveTo:
                closeContour();
                moveTo(twips(c.x), twips(c.y));
                break;
            case Kind::LineTo:
                // The group comes first: it selects the line style this edge is drawn with.
                ensureGroup();
                lineTo(twips(c.x), twips(c.y), m_line);
                break;
            case Kind::CurveTo: {
                ensureGroup();
                swf::format::CurvedEdgeRecord e;
                const std::int32_t cx = twips(c.cx), cy = twips(c.cy), x = twips(c.x), y = twips(c.y);
                // Curve records hold deltas: the control from the pen, the anchor from the
                // control. Pen (0,0), control (200,0) and anchor (200,200) twips give (200,0) and
                // (0,200).
                e.controlDeltaX = cx - m_x;
                e.controlDeltaY = cy - m_y;
                e.anchorDeltaX = x - cx;
                e.anchorDeltaY = y - cy;
                m_out.records.push_back(e);
                m_x = x;
                m_y = y;
                m_drawn = true;
                break;
            }
            }
        }
        // Closes the last fill's contour even when the commands never call endFill.
        closeContour();
        return std::move(m_out);
    }

private:
    // Converts pixels to twips: times 20, clamped to ±1e8 so the int32 cast cannot overflow; NaN
    // or infinity becomes 0. 12.34 px gives 246.8, rounded to 247.
    static std::int32_t twips(double px) {
        if (!std::isfinite(px))
            return 0;
        return static_cast<std::int32_t>(std::lround(std::clamp(px * 20.0, -1e8, 1e8)));
    }
    static swf::format::Rgba rgba(std::uint32_t rgb, double alpha) {
        // Alpha is a 0–100 percentage scaled to a byte, with non-finite meaning opaque: 100 gives
        // 255. The casts take red from bits 16–23, green from 8–15 and blue from 0–7.
        const double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 100.0) : 100.0;
        return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(std::lround(a * 2.55))};
    }
    // A non-finite width turns lines off; otherwise the width is clamped to 0–255 px and stored in
    // twips, so 2.5 px becomes 50.
    void setLine(const MovieClip::DrawCommand &c) {
        if (!std::isfinite(c.width)) {
            m_lineStyle.reset(); // lineStyle() without a width: no line
        } else {
            swf::format::LineStyle l;
            l.width = static_cast<std::uint16_t>(std::lround(std::clamp(c.width, 0.0, 255.0) * 20));
            l.color = rgba(c.rgb, c.alpha);
            m_lineStyle = l;
        }
        // Before the first group the style is only remembered; group() selects it when it opens
        // one.
        if (m_styles)
            useLine();
    }
    // Adds the current line style to the group and selects it.
    void useLine() {
        swf::format::StyleChangeRecord sc;
        if (m_lineStyle) {
            // Line indexes are 1-based within the current group's table, 0 meaning no line; each
            // change appends an entry rather than reusing one.
            m_styles->lineStyles.push_back(*m_lineStyle);
            m_line = static_cast<std::uint32_t>(m_styles->lineStyles.size());
        } else {
            m_line = 0;
        }
        sc.lineStyle = m_line;
        m_out.records.push_back(sc);
    }
    void group(std::optional<swf::format::FillStyle> fill) {
        // A fresh style table per group restarts the indexes at 1. The record moves to the current
        // pen position, which becomes the contour start for closeContour.
        auto styles = std::make_shared<swf::format::ShapeStyles>();
        if (fill)
            styles->fillStyles.push_back(*fill);
        m_styles = styles;
        swf::format::StyleChangeRecord sc;
        sc.newStyles = styles;
        sc.fillStyle0 = 0;
        sc.fillStyle1 = fill ? 1 : 0;
        sc.lineStyle = 0;
        sc.moveX = m_x;
        sc.moveY = m_y;
        m_out.records.push_back(sc);
        m_filling = fill.has_value();
        m_startX = m_x;
        m_startY = m_y;
        m_drawn = false;
        useLine();
    }
    void ensureGroup() {
        if (!m_styles)
            group(std::nullopt);
    }
    // With no group yet only the pen moves; the first LineTo or CurveTo opens a group whose move
    // record uses this position.
    void moveTo(std::int32_t x, std::int32_t y) {
        m_x = x;
        m_y = y;
        if (!m_styles)
            return;
        swf::format::StyleChangeRecord sc;
        sc.moveX = x;
        sc.moveY = y;
        m_out.records.push_back(sc);
        m_startX = x;
        m_startY = y;
        m_drawn = false;
    }
    // A line other than the selected one (only 0, from closeContour) is switched on for this
    // single edge and switched back after it. So the closing edge has no stroke while later edges
    // keep the style.
    void lineTo(std::int32_t x, std::int32_t y, std::uint32_t line) {
        ensureGroup();
        if (line != m_line) {
            swf::format::StyleChangeRecord sc;
            sc.lineStyle = line;
            m_out.records.push_back(sc);
        }
        m_out.records.push_back(swf::format::StraightEdgeRecord{x - m_x, y - m_y});
        if (line != m_line) {
            swf::format::StyleChangeRecord sc;
            sc.lineStyle = m_line;
            m_out.records.push_back(sc);
        }
        m_x = x;
        m_y = y;
        m_drawn = true;
    }
    // A fill's open contour is closed without a line.
    void closeContour() {
        // Only a fill that drew something and ended away from its start gets the unstroked closing
        // edge. For example, moveTo(0,0) and lineTo(5,0) px leave the pen at (100,0) twips, so an
        // edge back to (0,0) is added.
        if (m_filling && m_drawn && (m_x != m_startX || m_y != m_startY))
            lineTo(m_startX, m_startY, 0);
        m_drawn = false;
    }
    void endFill() {
        if (!m_filling)
            return;
        closeContour();
        // A fill-less group follows so that later lines are not part of the closed fill.
        group(std::nullopt);
    }

    swf::format::ShapeWithStyle m_out;
    // Null until the first group; ensureGroup and moveTo test it to tell whether a group has
    // begun.
    std::shared_ptr<swf::format::ShapeStyles> m_styles;
    std::optional<swf::format::LineStyle> m_lineStyle;
    std::uint32_t m_line = 0;
    std::int32_t m_x = 0, m_y = 0, m_startX = 0, m_startY = 0;
    bool m_filling = false, m_drawn = false;
};

// What a clip drew by script lies below its children.
void addDrawing(const MovieClip &clip, DisplayItem &item) {
    if (clip.drawing.empty())
        return;
    DisplayItem drawing;
    drawing.kind = ItemKind::Drawing;
    drawing.drawing = DrawingBuilder().build(clip.drawing);
    item.children.insert(item.children.begin(), std::move(drawing));
}

// Only up-state records become children, each with the record's own depth, matrix and colour
// transform. A button without a character or button definition stays an empty container.
void addButtonUpState(const DisplayObject &button, const swf::render::Library &library, DisplayItem &item) {
    const auto *c = button.character();
    if (!c || !c->button)
        return;
    for (const auto &r : c->button->records) {
        if (!r.stateUp)
            continue;
        const auto kind = library.kindOf(r.characterId);
        if (!kind)
            continue; // sprites inside buttons have no instance of their own here
        DisplayItem child;
        child.kind = *kind;
        child.characterId = r.characterId;
        child.depth = r.depth;
        child.matrix = swf::render::toQTransform(r.matrix);
        child.colorTransform = swf::render::ColorTransform::fromFormat(r.colorTransform);
        item.children.push_back(std::move(child));
    }
}

bool convert(DisplayObject &object, const swf::render::Library &library, DisplayItem &item,
             bool asMask = false);

swf::format::Rgba rgbOf(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v), 255};
}

// A field's box now, in twips.
swf::format::Rect fieldBox(const swf::display::EditText &field) {
    // Field geometry is already in twips, so values are only clamped to ±1e8 and rounded; the Rect
    // is built as left, right, top, bottom.
    auto twips = [](double v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, -1e8, 1e8))); };
    return {twips(field.left), twips(field.left + field.width), twips(field.top),
            twips(field.top + field.height)};
}

// The layout record of a field made by createTextField, from its current properties.
swf::format::DefineEditText scriptFieldRecord(const swf::display::EditText &field) {
    swf::format::DefineEditText d;
    d.bounds = fieldBox(field);
    d.wordWrap = field.wordWrap;
    d.multiline = field.multiline;
    d.password = field.password;
    d.autoSize = field.autoSize;
    d.html = field.html;
    d.textColor = rgbOf(field.textColor);
    d.fontClass = field.format.font;
    d.fontHeight = static_cast<std::uint16_t>(std::lround(field.format.size * 20));
    d.layout = swf::format::DefineEditText::Layout{};
    d.layout->align = static_cast<std::uint8_t>(field.format.align);
    return d;
}

// The transform from the object's space to the stage.
QTransform toStage(const DisplayObject &object) {
    // Ancestors are multiplied on the right, so in Qt's composition the object's own transform
    // applies first and the root's last.
    QTransform t;
    for (const DisplayObject *o = &object; o; o = o->parent())
        t = t * toQ(o->transform());
    return t;
}

bool convert(DisplayObject &object, const swf::render::Library &library, DisplayItem &item, bool asMask) {
    // A mask set by script is drawn only as its maskee's clip.
    if (!asMask && object.maskOwner() && !object.maskOwner()->removed())
        return false;
    if (DisplayObject *mask = object.mask(); mask && !mask->removed()) {
        DisplayItem m;
        if (convert(*mask, library, m, true)) {
            // The mask takes its full stage transform, not its local matrix, because it hangs
            // under the maskee rather than under its own parent.
            m.matrix = toStage(*mask);
            item.mask.push_back(std::move(m));
        }
    }
    item.depth = static_cast<std::uint16_t>(object.depth());
    item.clipDepth = object.clipDepth();
    item.matrix = toQ(object.transform());
    item.colorTransform = swf::render::ColorTransform::fromFormat(object.colorTransform());
    item.visible = object.visible();
    item.ratio = object.ratio();
    item.characterId = object.characterId();
    switch (object.kind()) {
    case DisplayKind::Shape:
        item.kind = ItemKind::Shape;
        break;
    case DisplayKind::MorphShape:
        item.kind = ItemKind::MorphShape;
        break;
    case DisplayKind::Bitmap:
        item.kind = ItemKind::Bitmap;
        break;
    case DisplayKind::StaticText:
        item.kind = ItemKind::StaticText;
        break;
    case DisplayKind::EditText: {
        auto &field = static_cast<swf::display::EditText &>(object);
        item.kind = ItemKind::EditText;
        const auto *c = object.character();
        if (c && c->editText) {
            item.editText = swf::render::EditTextState::initial(*c->editText);
            // A field given another size by script draws in its box of now.
            const auto box = fieldBox(field);
            if (box != c->editText->bounds) {
                item.editText.definition = *c->editText;
                item.editText.definition->bounds = box;
            }
        } else
            item.editText.definition = scriptFieldRecord(field);
        item.editText.text = field.drawnText(item.editText.html);
        item.editText.border = field.border;
        item.editText.background = field.background;
        item.editText.borderColor = rgbOf(field.borderColor);
        item.editText.backgroundColor = rgbOf(field.backgroundColor);
        item.editText.scroll = field.scroll;
        item.editText.hscroll = field.hscroll;
        break;
    }
    case DisplayKind::Button:
        // A button without instantiated children is drawn from its up-state records; otherwise it
        // falls through and is treated as a clip.
        if (static_cast<MovieClip &>(object).children().empty()) {
            item.kind = ItemKind::Container;
            addButtonUpState(object, library, item);
            return true;
        }
        [[fallthrough]]; // the up state's characters are its children
    case DisplayKind::MovieClip: {
        item.kind = ItemKind::Container;
        // Containers drop their character id and return before the library check, so an empty clip
        // still yields an item.
        item.characterId = 0;
        auto &clip = static_cast<MovieClip &>(object);
        for (const auto &[depth, child] : clip.children()) {
            if (!child || child->removed())
                continue;
            DisplayItem sub;
            if (convert(*child, library, sub))
                item.children.push_back(std::move(sub));
        }
        addDrawing(clip, item);
        return true;
    }
    case DisplayKind::Video:
        item.kind = ItemKind::Video;
        break;
    }
    // Leaves without a text definition are dropped when the library knows no kind for their
    // character id.
    if (!item.editText.definition && !library.kindOf(item.characterId))
        return false;
    return true;
}

} // namespace

namespace {

// The focused object's bounds on the stage framed in yellow, three pixels inside, over everything.
void addFocusRect(const swf::display::Player &player, swf::render::Scene &scene) {
    const DisplayObject *focus = player.focused();
    if (!focus || !player.focusRect)
        return;
    double x0, y0, x1, y1;
    focus->localBounds(x0, y0, x1, y1);
    if (x0 > x1)
        return;
    const QRectF r = toStage(*focus).mapRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    // Bounds come in twips; dividing by 20 gives the pixels that DrawingBuilder multiplies back. w
    // is the band width in pixels.
    const double w = 3, left = r.left() / 20, top = r.top() / 20, right = r.right() / 20,
                 bottom = r.bottom() / 20;
    using Command = MovieClip::DrawCommand;
    std::vector<Command> commands;
    // Each band is a closed opaque-yellow rectangle with no line style. The top and bottom bands
    // span the full width and the side bands fit between them, so no corner is filled twice.
    auto band = [&](double a0, double b0, double a1, double b1) {
        commands.push_back({Command::BeginFill, 0, 0, 0, 0, 0, 0xFFFF00, 100});
        commands.push_back({Command::MoveTo, a0, b0});
        commands.push_back({Command::LineTo, a1, b0});
        commands.push_back({Command::LineTo, a1, b1});
        commands.push_back({Command::LineTo, a0, b1});
        commands.push_back({Command::LineTo, a0, b0});
        commands.push_back({Command::EndFill});
    };
    band(left, top, right, top + w);
    band(left, bottom - w, right, bottom);
    band(left, top + w, left + w, bottom - w);
    band(right - w, top + w, right, bottom - w);
    DisplayItem item;
    item.kind = ItemKind::Drawing;
    item.drawing = DrawingBuilder().build(commands);
    scene.items.push_back(std::move(item));
}

} // namespace

// Both measures pass false for the renderer's two flag arguments.
swf::display::Player::TextMeasure deviceTextMeasure() {
    return [](const std::string &face, double sizePx, std::u16string_view line) {
        return swf::render::deviceLineWidth(face, sizePx, false, false, line);
    };
}

swf::display::Player::LineHeight deviceLineHeight() {
    return [](const std::string &face, double sizePx) {
        return swf::render::deviceLineHeight(face, sizePx, false, false);
    };
}

swf::render::Scene BuildScene(const swf::display::Player &player, const swf::render::Library &library) {
    swf::render::Scene scene;
    scene.library = &library;
    if (const auto *movie = player.movie())
        scene.frameSize = movie->frameSize;
    scene.background = player.background();
    if (MovieClip *root = player.root()) {
        DisplayItem top;
        if (convert(*root, library, top)) {
            // The root's own matrix and colour transform apply to the whole stage.
            if (top.matrix.isIdentity() && top.colorTransform.isIdentity() && top.visible)
                scene.items = std::move(top.children);
            else
                scene.items.push_back(std::move(top));
        }
        addFocusRect(player, scene);
    }
    return scene;
}

} // namespace moviehost
