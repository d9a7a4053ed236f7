// What the renderer draws: a tree of display items built by whoever owns the display list (the
// engine, or a simple placement walk in tools), the stage, and the characters they refer to.
// Nothing here depends on the engine; every item names its character by id in a Library.
#pragma once

#include "swf/format/movie.h"
#include "swf/format/records.h"
#include "swf/format/types.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace swf::render {

// Colour transform with float terms: multipliers 1.0 = identity, add terms in colour units.
// Applies to non-premultiplied colour, clamped to 0..255.
struct ColorTransform {
    float rMult = 1, gMult = 1, bMult = 1, aMult = 1;
    float rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;

    static ColorTransform fromFormat(const format::ColorTransform &c);
    static ColorTransform alpha(float multiplier); // `_alpha` / 100
    bool isIdentity() const;
    // Only the alpha multiplier differs from the identity (drawn with painter opacity).
    bool isAlphaOnly() const;
    // parent * child: the child's transform is applied first.
    ColorTransform operator*(const ColorTransform &child) const;
    format::Rgba apply(format::Rgba c) const;
    QColor apply(const QColor &c) const;
    bool operator==(const ColorTransform &) const = default;
};

// A SWF MATRIX as a QTransform (twips to twips).
QTransform toQTransform(const format::Matrix &m);

enum class ItemKind : std::uint8_t {
    Container,  // sprite instance, button state, or any group: only children are drawn
    Shape,      // DefineShape 1-4
    MorphShape, // DefineMorphShape 1-2 at `ratio`
    Bitmap,     // a bitmap character placed directly
    StaticText, // DefineText 1-2
    EditText,   // DefineEditText with its current state
    Drawing,    // vector drawing made by script, carried in the item (`drawing`)
    Video,      // DefineVideoStream, showing frame `ratio`
};

// Run-time state of a text field: starts from its DefineEditText (initial()), then the engine
// keeps it current (bound variable, script properties).
struct EditTextState {
    std::string text;  // UTF-8; HTML markup when html is set
    bool html = false; // text is parsed as the player's HTML subset
    bool border = false;
    bool background = false;
    format::Rgba borderColor{0, 0, 0, 255};
    format::Rgba backgroundColor{255, 255, 255, 255};
    std::optional<format::Rgba> textColor; // overrides the record's colour
    int scroll = 1;                        // first visible line, 1-based
    int hscroll = 0;                       // horizontal scroll in pixels
    // A field made by script has no definition in the library: its record comes with it. A font
    // class names the device font there (no font id).
    std::optional<format::DefineEditText> definition;

    static EditTextState initial(const format::DefineEditText &field);
    bool operator==(const EditTextState &) const = default;
};

struct DisplayItem {
    ItemKind kind = ItemKind::Container;
    std::uint16_t characterId = 0; // in the Library; ignored for containers
    std::uint16_t depth = 0;       // depth within its parent; masks use it
    // Non-zero: the item is a mask. It is not drawn; it clips the following siblings whose depth
    // lies in (depth, clipDepth] to its filled area. Masks nest.
    std::uint16_t clipDepth = 0;
    QTransform matrix;                 // local to the parent, twips
    ColorTransform colorTransform;     // local; concatenated down the tree
    bool visible = true;               // `_visible`
    std::uint16_t ratio = 0;           // morph shapes: 0 = start, 65535 = end; videos: the frame
    EditTextState editText;            // kind EditText
    format::ShapeWithStyle drawing;    // kind Drawing, twips
    std::vector<DisplayItem> children; // kind Container, in increasing depth
    // A mask set by script: at most one item, its matrix from the stage; the item is drawn only
    // where that item's filled area is.
    std::vector<DisplayItem> mask;

    bool operator==(const DisplayItem &) const = default;
};

class Library;

struct Scene {
    const Library *library = nullptr;
    format::Rect frameSize{0, 11000, 0, 8000};   // stage rectangle, twips
    format::Rgba background{255, 255, 255, 255}; // SetBackgroundColor
    std::vector<DisplayItem> items;              // the root timeline, increasing depth

    // Equal scenes give equal pictures, so a player can skip repainting a still frame.
    bool operator==(const Scene &) const = default;
};

// The characters of one movie that can be drawn, with the caches built from them: shape paths
// per character (and per ratio for morphs), decoded bitmaps, glyph outlines, static text paths.
// Records are copied in; the caches live as long as the library.
class Library {
public:
    // Font code tables of movies before SWF 6 are bytes of `codePage`, the host's.
    explicit Library(int swfVersion = 6, const format::CodePage &codePage = {});
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
    ~Library();

    // Registers a definition tag that can be drawn or is needed for drawing (shapes, morphs,
    // bitmaps, JPEGTables, fonts and font infos, texts, edit texts). Returns false for other
    // tags. A second definition with a used id is ignored (the first one is kept).
    bool add(const format::Tag &tag);
    // Every root-level definition of a movie; sets the version from its header.
    void addMovie(const format::Movie &movie);

    int swfVersion() const;
    // The kind of item a character id is drawn as; nullopt for ids not in the library (sprites
    // and buttons are the engine's business: they become containers).
    std::optional<ItemKind> kindOf(std::uint16_t id) const;
    // Local bounds in twips as drawn (shape bounds, text bounds, bitmap size, morph at ratio).
    QRectF bounds(std::uint16_t id, std::uint16_t ratio = 0) const;
    // Whether the filled or stroked area of a shape, morph, text or bitmap character contains the
    // point (local twips). onePixel is the size of a device pixel in local twips (stroke minimum).
    bool hitTest(std::uint16_t id, QPointF local, std::uint16_t ratio = 0, double onePixel = 20) const;

    struct Impl;
    Impl &impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace swf::render
