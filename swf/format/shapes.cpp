/*
 * Converts the shape parts of SWF tags between the typed records of records.h and a bit-level
 * Reader/Writer: gradients, fill and line styles, edge and style-change records, DefineShape 1-4,
 * DefineMorphShape 1-2 and FILTER lists. Each reader consumes fields in file order and keeps only
 * what the record stores. Each writer recomputes the derived parts (count escapes, edge bit
 * widths, style index widths) from the record. Style arrays and records are coupled:
 * writeShapeRecords asks layerBits for the index widths of each style layer, and a new-styles
 * record switches those widths for the records after it. parseShape and parseShapeWithStyle turn a
 * ReadError into a ParseError.
 */
#include "swf/format/detail.h"
#include "swf/format/movie.h"

#include <algorithm>

namespace swf::format::detail {

namespace {

// The first byte packs spread mode (top 2 bits), interpolation mode (next 2) and record count (low
// 4), so at most 15 records; e.g. 0x43 gives spread 1, interpolation 0 and 3 records. Record
// colours are RGBA from shape version 3 and RGB before it.
Gradient readGradient(Reader &r, int shapeVersion, bool focal) {
    Gradient g;
    std::uint8_t b = r.u8();
    g.spreadMode = b >> 6;
    g.interpolationMode = (b >> 4) & 3;
    int count = b & 15;
    g.records.resize(static_cast<std::size_t>(count));
    for (auto &rec : g.records) {
        rec.ratio = r.u8();
        rec.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
    }
    if (focal)
        g.focalPoint = r.s16();
    return g;
}

void writeGradient(Writer &w, const Gradient &g, int shapeVersion, bool focal) {
    // Only 4 bits hold the count, so records past the 15th are not written; spread and
    // interpolation are masked to 2 bits so they cannot spill into the neighbouring fields.
    std::size_t count = std::min<std::size_t>(g.records.size(), 15);
    w.u8(static_cast<std::uint8_t>(((g.spreadMode & 3) << 6) | ((g.interpolationMode & 3) << 4) | count));
    for (std::size_t i = 0; i < count; ++i) {
        w.u8(g.records[i].ratio);
        if (shapeVersion >= 3)
            w.rgba(g.records[i].color);
        else
            w.rgb(g.records[i].color);
    }
    if (focal)
        w.s16(g.focalPoint);
}

// A count is one byte, and from shape version 2 the value 0xFF escapes to a following UI16; in
// DefineShape (version 1) 0xFF is a plain 255. Every style takes at least one byte, so a count
// above the remaining bytes fails here, before callers reserve memory for it.
std::size_t readCount(Reader &r, int shapeVersion) {
    std::size_t n = r.u8();
    if (n == 0xFF && shapeVersion >= 2)
        n = r.u16();
    if (n > r.remaining())
        r.fail("style count exceeds the data");
    return n;
}

// Any n of 255 or more uses the escape where it exists, so 255 becomes 0xFF followed by a UI16 of
// 255. Callers pass a value already limited by writtenCount, so the clamps here do not change it.
void writeCount(Writer &w, std::size_t n, int shapeVersion) {
    if (n >= 0xFF && shapeVersion >= 2) {
        w.u8(0xFF);
        w.u16(static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF)));
    } else {
        w.u8(static_cast<std::uint8_t>(std::min<std::size_t>(n, 0xFF)));
    }
}

// Callers write exactly this many styles, so the stored count and the styles that follow agree;
// e.g. 300 fill styles in a version 1 shape give 255, and the rest are not written.
std::size_t writtenCount(std::size_t n, int shapeVersion) {
    // Without the 0xFF escape (DefineShape) a count byte still holds 255.
    if (shapeVersion < 2)
        return std::min<std::size_t>(n, 0xFF);
    return std::min<std::size_t>(n, 0xFFFF);
}

// Shapes 1-3 store a width and a colour (RGBA from version 3). Version 4 stores cap, join and
// scale flags (2+2+1+1+1+1+5+1+2 = 16 bits), then a miter limit only for miter joins, then either
// a whole fill style or an RGBA colour.
LineStyle readLineStyle(Reader &r, int shapeVersion) {
    LineStyle l;
    l.width = r.u16();
    if (shapeVersion < 4) {
        l.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
        return l;
    }
    l.startCapStyle = static_cast<std::uint8_t>(r.ub(2));
    l.joinStyle = static_cast<std::uint8_t>(r.ub(2));
    bool hasFill = r.flag();
    l.noHScale = r.flag();
    l.noVScale = r.flag();
    l.pixelHinting = r.flag();
    // Five reserved bits, read and discarded so the following flags line up.
    r.ub(5);
    l.noClose = r.flag();
    l.endCapStyle = static_cast<std::uint8_t>(r.ub(2));
    if (l.joinStyle == 2)
        l.miterLimitFactor = r.u16();
    // With HasFillFlag the stroke is painted by the fill style and no colour is stored, so color
    // keeps its default.
    if (hasFill)
        l.fill = readFillStyle(r, shapeVersion);
    else
        l.color = r.rgba();
    return l;
}

// Mirrors readLineStyle bit for bit; HasFillFlag is derived from whether fill is set, and colour
// is written only when it is not.
void writeLineStyle(Writer &w, const LineStyle &l, int shapeVersion) {
    w.u16(l.width);
    if (shapeVersion < 4) {
        if (shapeVersion >= 3)
            w.rgba(l.color);
        else
            w.rgb(l.color);
        return;
    }
    w.ub(2, l.startCapStyle);
    w.ub(2, l.joinStyle);
    w.flag(l.fill.has_value());
    w.flag(l.noHScale);
    w.flag(l.noVScale);
    w.flag(l.pixelHinting);
    w.ub(5, 0);
    w.flag(l.noClose);
    w.ub(2, l.endCapStyle);
    if (l.joinStyle == 2)
        w.u16(l.miterLimitFactor);
    if (l.fill)
        writeFillStyle(w, *l.fill, shapeVersion);
    else
        w.rgba(l.color);
}

// Uses the same type codes as FillStyle, but every colour, matrix and focal point comes as a start
// and end pair, and colours are always RGBA. An unknown type fails the read.
MorphFillStyle readMorphFillStyle(Reader &r) {
    MorphFillStyle f;
    f.type = r.u8();
    switch (f.type) {
    case FillStyle::Solid:
        f.startColor = r.rgba();
        f.endColor = r.rgba();
        break;
    case FillStyle::LinearGradient:
    case FillStyle::RadialGradient:
    case FillStyle::FocalRadialGradient: {
        f.startMatrix = r.matrix();
        f.endMatrix = r.matrix();
        std::uint8_t b = r.u8();
        f.spreadMode = b >> 6;
        f.interpolationMode = (b >> 4) & 3;
        f.gradient.resize(b & 15);
        for (auto &g : f.gradient) {
            g.startRatio = r.u8();
            g.startColor = r.rgba();
            g.endRatio = r.u8();
            g.endColor = r.rgba();
        }
        if (f.type == FillStyle::FocalRadialGradient) {
            f.startFocalPoint = r.s16();
            f.endFocalPoint = r.s16();
        }
        break;
    }
    case FillStyle::RepeatingBitmap:
    case FillStyle::ClippedBitmap:
    case FillStyle::NonSmoothedRepeatingBitmap:
    case FillStyle::NonSmoothedClippedBitmap:
        f.bitmapId = r.u16();
        f.startMatrix = r.matrix();
        f.endMatrix = r.matrix();
        break;
    default:
        r.fail("unknown morph fill style type " + std::to_string(f.type));
    }
    return f;
}

// Every type that is neither solid nor a gradient is written in the bitmap layout (id, then two
// matrices).
void writeMorphFillStyle(Writer &w, const MorphFillStyle &f) {
    w.u8(f.type);
    switch (f.type) {
    case FillStyle::Solid:
        w.rgba(f.startColor);
        w.rgba(f.endColor);
        break;
    case FillStyle::LinearGradient:
    case FillStyle::RadialGradient:
    case FillStyle::FocalRadialGradient: {
        w.matrix(f.startMatrix);
        w.matrix(f.endMatrix);
        // As in writeGradient, only 4 bits hold the record count, so at most 15 gradient pairs are
        // written.
        std::size_t count = std::min<std::size_t>(f.gradient.size(), 15);
        w.u8(static_cast<std::uint8_t>(((f.spreadMode & 3) << 6) | ((f.interpolationMode & 3) << 4) | count));
        for (std::size_t i = 0; i < count; ++i) {
            w.u8(f.gradient[i].startRatio);
            w.rgba(f.gradient[i].startColor);
            w.u8(f.gradient[i].endRatio);
            w.rgba(f.gradient[i].endColor);
        }
        if (f.type == FillStyle::FocalRadialGradient) {
            w.s16(f.startFocalPoint);
            w.s16(f.endFocalPoint);
        }
        break;
    }
    default:
        w.u16(f.bitmapId);
        w.matrix(f.startMatrix);
        w.matrix(f.endMatrix);
        break;
    }
}

// Version 1 (MORPHLINESTYLE) stores two widths and two RGBA colours. Version 2 uses the same
// 16-bit flag layout as LINESTYLE2, then an optional miter limit, then either a morph fill or the
// colour pair.
MorphLineStyle readMorphLineStyle(Reader &r, int version) {
    MorphLineStyle l;
    l.startWidth = r.u16();
    l.endWidth = r.u16();
    if (version < 2) {
        l.startColor = r.rgba();
        l.endColor = r.rgba();
        return l;
    }
    l.startCapStyle = static_cast<std::uint8_t>(r.ub(2));
    l.joinStyle = static_cast<std::uint8_t>(r.ub(2));
    bool hasFill = r.flag();
    l.noHScale = r.flag();
    l.noVScale = r.flag();
    l.pixelHinting = r.flag();
    r.ub(5);
    l.noClose = r.flag();
    l.endCapStyle = static_cast<std::uint8_t>(r.ub(2));
    if (l.joinStyle == 2)
        l.miterLimitFactor = r.u16();
    if (hasFill) {
        l.fill = readMorphFillStyle(r);
    } else {
        l.startColor = r.rgba();
        l.endColor = r.rgba();
    }
    return l;
}

void writeMorphLineStyle(Writer &w, const MorphLineStyle &l, int version) {
    w.u16(l.startWidth);
    w.u16(l.endWidth);
    if (version < 2) {
        w.rgba(l.startColor);
        w.rgba(l.endColor);
        return;
    }
    w.ub(2, l.startCapStyle);
    w.ub(2, l.joinStyle);
    w.flag(l.fill.has_value());
    w.flag(l.noHScale);
    w.flag(l.noVScale);
    w.flag(l.pixelHinting);
    w.ub(5, 0);
    w.flag(l.noClose);
    w.ub(2, l.endCapStyle);
    if (l.joinStyle == 2)
        w.u16(l.miterLimitFactor);
    if (l.fill) {
        writeMorphFillStyle(w, *l.fill);
    } else {
        w.rgba(l.startColor);
        w.rgba(l.endColor);
    }
}

// NumBits is stored in 4 bits as n - 2, so the width covering both deltas is clamped to the range
// 2 to 17 that field can hold.
int edgeBits(std::int32_t a, std::int32_t b) {
    return std::clamp(std::max(signedBits(a), signedBits(b)), 2, 17);
}

} // namespace

// Solid colours are RGBA from shape version 3 and RGB before; gradients and bitmaps store a
// matrix. An unknown type byte fails the read. readLineStyle also calls this for DefineShape4
// strokes.
FillStyle readFillStyle(Reader &r, int shapeVersion) {
    FillStyle f;
    f.type = r.u8();
    switch (f.type) {
    case FillStyle::Solid:
        f.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
        break;
    case FillStyle::LinearGradient:
    case FillStyle::RadialGradient:
    case FillStyle::FocalRadialGradient:
        f.matrix = r.matrix();
        f.gradient = readGradient(r, shapeVersion, f.type == FillStyle::FocalRadialGradient);
        break;
    case FillStyle::RepeatingBitmap:
    case FillStyle::ClippedBitmap:
    case FillStyle::NonSmoothedRepeatingBitmap:
    case FillStyle::NonSmoothedClippedBitmap:
        f.bitmapId = r.u16();
        f.matrix = r.matrix();
        break;
    default:
        r.fail("unknown fill style type " + std::to_string(f.type));
    }
    return f;
}

// Any type that is neither solid nor a gradient is written in the bitmap layout.
void writeFillStyle(Writer &w, const FillStyle &f, int shapeVersion) {
    w.u8(f.type);
    if (f.type == FillStyle::Solid) {
        if (shapeVersion >= 3)
            w.rgba(f.color);
        else
            w.rgb(f.color);
    } else if (f.isGradient()) {
        w.matrix(f.matrix);
        writeGradient(w, f.gradient, shapeVersion, f.type == FillStyle::FocalRadialGradient);
    } else {
        w.u16(f.bitmapId);
        w.matrix(f.matrix);
    }
}

// The fill array comes first, then the line array, each preceded by its count; readCount bounds
// both reserves by the bytes left.
ShapeStyles readStyles(Reader &r, int shapeVersion) {
    ShapeStyles s;
    std::size_t n = readCount(r, shapeVersion);
    s.fillStyles.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        s.fillStyles.push_back(readFillStyle(r, shapeVersion));
    n = readCount(r, shapeVersion);
    s.lineStyles.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        s.lineStyles.push_back(readLineStyle(r, shapeVersion));
    return s;
}

// Writes the writtenCount-limited number of each kind, the same counts layerBits receives, so
// index widths cover every style written.
void writeStyles(Writer &w, const ShapeStyles &s, int shapeVersion) {
    std::size_t n = writtenCount(s.fillStyles.size(), shapeVersion);
    writeCount(w, n, shapeVersion);
    for (std::size_t i = 0; i < n; ++i)
        writeFillStyle(w, s.fillStyles[i], shapeVersion);
    n = writtenCount(s.lineStyles.size(), shapeVersion);
    writeCount(w, n, shapeVersion);
    for (std::size_t i = 0; i < n; ++i)
        writeLineStyle(w, s.lineStyles[i], shapeVersion);
}

// Appends records to out until the EndShapeRecord (six zero bits), then aligns. fillBits and
// lineBits are the index widths in force and are replaced after each new-styles block. Edges are
// decoded from a 64-bit lookahead window when it holds the whole record; everything else goes
// through the bit-by-bit path below.
void readShapeRecords(Reader &r, std::vector<ShapeRecord> &out, int fillBits, int lineBits, int shapeVersion,
                      bool allowNewStyles) {
    // Reserves for about one record per three remaining bytes, an estimate only; the vector still
    // grows past it.
    out.reserve(out.size() + r.remaining() / 3);
    // Signed field of n bits at bit `at` of a left-aligned window.
    auto field = [](std::uint64_t w, int at, int n) {
        // Shifting left by at drops the bits above the field, and the arithmetic right shift of
        // the signed value by 64 - n sign-extends it; e.g. at 7, n 4 takes the window's bits 7 to
        // 10 counted from the top.
        return static_cast<std::int32_t>(static_cast<std::int64_t>(w << at) >> (64 - n));
    };
    for (;;) {
        // Edges, nearly all records, come from one window when it holds the whole record.
        if (r.hasWindow()) {
            std::uint64_t w = r.window();
            // The window is left-aligned: bit 63 is TypeFlag (1 for an edge), bit 62 StraightFlag,
            // and bits 58-61 hold NumBits - 2.
            if (w >> 63) {
                int n = static_cast<int>((w >> 58) & 0x0F) + 2;
                if ((w >> 62) & 1) {
                    StraightEdgeRecord e;
                    // Bit 57 is GeneralLineFlag: when set both deltas follow from offset 7;
                    // otherwise bit 56 picks a vertical (1) or horizontal (0) line with one delta
                    // from offset 8.
                    if ((w >> 57) & 1) {
                        e.deltaX = field(w, 7, n);
                        e.deltaY = field(w, 7 + n, n);
                        r.skipBits(7 + 2 * n);
                    } else {
                        (((w >> 56) & 1) ? e.deltaY : e.deltaX) = field(w, 8, n);
                        r.skipBits(8 + n);
                    }
                    out.emplace_back(e);
                    continue;
                }
                // A curve needs 6 + 4n bits, up to 74 for n 17, more than the window can hold, so
                // it is decoded here only when it fits; otherwise it falls through to the slow
                // path.
                if (6 + 4 * n <= r.windowBits()) {
                    out.emplace_back(CurvedEdgeRecord{field(w, 6, n), field(w, 6 + n, n),
                                                      field(w, 6 + 2 * n, n), field(w, 6 + 3 * n, n)});
                    r.skipBits(6 + 4 * n);
                    continue;
                }
            }
        }
        // TypeFlag and five more bits: the state flags, or StraightFlag + NumBits - 2.
        std::uint32_t head = r.ub(6);
        if ((head & 0x20) == 0) {
            std::uint32_t flags = head;
            if (flags == 0)
                break;
            auto &s = std::get<StyleChangeRecord>(out.emplace_back(std::in_place_type<StyleChangeRecord>));
            if (flags & 0x01) {
                // MoveBits is a 5-bit width shared by both absolute coordinates.
                int n = static_cast<int>(r.ub(5));
                s.moveX = r.sb(n);
                s.moveY = r.sb(n);
            }
            // Index widths are the current fillBits and lineBits, so indices after a new-styles
            // block use the widths stored with it.
            if (flags & 0x02)
                s.fillStyle0 = r.ub(fillBits);
            if (flags & 0x04)
                s.fillStyle1 = r.ub(fillBits);
            if (flags & 0x08)
                s.lineStyle = r.ub(lineBits);
            if (flags & 0x10) {
                // SHAPE (glyphs, morph edges) has no style arrays to replace, so StateNewStyles
                // there fails the read.
                if (!allowNewStyles)
                    r.fail("new styles in a shape without styles");
                s.newStyles = std::make_shared<const ShapeStyles>(readStyles(r, shapeVersion));
                // The new widths follow the new arrays and apply to every later record in this
                // call.
                fillBits = static_cast<int>(r.ub(4));
                lineBits = static_cast<int>(r.ub(4));
            }
        } else if (head & 0x10) {
            int n = static_cast<int>(head & 0x0F) + 2;
            StraightEdgeRecord e;
            // GeneralLineFlag 1 means both deltas; otherwise VertLineFlag chooses vertical (kind
            // 2) or horizontal (kind 0).
            std::uint32_t kind = r.ub(1);
            if (kind == 0)
                kind = r.ub(1) ? 2 : 0; // vertical : horizontal
            if (kind == 1) {
                e.deltaX = r.sb(n);
                e.deltaY = r.sb(n);
            } else if (kind == 2) {
                e.deltaY = r.sb(n);
            } else {
                e.deltaX = r.sb(n);
            }
            out.emplace_back(e);
        } else {
            int n = static_cast<int>(head & 0x0F) + 2;
            CurvedEdgeRecord c;
            c.controlDeltaX = r.sb(n);
            c.controlDeltaY = r.sb(n);
            c.anchorDeltaX = r.sb(n);
            c.anchorDeltaY = r.sb(n);
            out.emplace_back(c);
        }
    }
    // Pads to the next byte so whatever follows the records starts byte-aligned.
    r.align();
}

// Gives the index widths for the style layer starting at first: the largest of the layer's style
// counts (clamped to 0xFFFF) and every index its style-change records use, up to the next record
// carrying new styles, which starts its own layer. E.g. 3 fill styles and a record using fill
// index 5 size fillBits to hold 5. Each width is capped at 15 to fit its 4-bit field.
void layerBits(const std::vector<ShapeRecord> &records, std::size_t first, std::size_t fillCount,
               std::size_t lineCount, int &fillBits, int &lineBits) {
    std::uint32_t maxFill = static_cast<std::uint32_t>(std::min<std::size_t>(fillCount, 0xFFFF));
    std::uint32_t maxLine = static_cast<std::uint32_t>(std::min<std::size_t>(lineCount, 0xFFFF));
    for (std::size_t i = first; i < records.size(); ++i) {
        const auto *s = std::get_if<StyleChangeRecord>(&records[i]);
        if (!s)
            continue;
        if (s->newStyles && i != first - 1)
            break;
        if (s->fillStyle0)
            maxFill = std::max(maxFill, *s->fillStyle0);
        if (s->fillStyle1)
            maxFill = std::max(maxFill, *s->fillStyle1);
        if (s->lineStyle)
            maxLine = std::max(maxLine, *s->lineStyle);
    }
    fillBits = std::min(15, unsignedBits(maxFill));
    lineBits = std::min(15, unsignedBits(maxLine));
}

// Written as the mirror of readShapeRecords, recomputing every edge width from the deltas;
// fillBits and lineBits are local copies that layerBits replaces after each new-styles record.
void writeShapeRecords(Writer &w, const std::vector<ShapeRecord> &records, int fillBits, int lineBits,
                       int shapeVersion) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ShapeRecord &rec = records[i];
        if (const auto *e = std::get_if<StraightEdgeRecord>(&rec)) {
            int n = edgeBits(e->deltaX, e->deltaY);
            // 3 in 2 bits is TypeFlag 1 and StraightFlag 1.
            w.ub(2, 3);
            w.ub(4, static_cast<std::uint32_t>(n - 2));
            if (e->deltaX != 0 && e->deltaY != 0) {
                w.ub(1, 1);
                w.sb(n, e->deltaX);
                w.sb(n, e->deltaY);
            } else if (e->deltaX == 0 && e->deltaY != 0) {
                w.ub(2, 1);
                w.sb(n, e->deltaY);
            } else {
                w.ub(2, 0);
                w.sb(n, e->deltaX);
            }
        } else if (const auto *c = std::get_if<CurvedEdgeRecord>(&rec)) {
            // All four curve deltas share one NumBits, so the widest pair decides it.
            int n = std::max(edgeBits(c->controlDeltaX, c->controlDeltaY),
                             edgeBits(c->anchorDeltaX, c->anchorDeltaY));
            // 2 in 2 bits is TypeFlag 1, StraightFlag 0.
            w.ub(2, 2);
            w.ub(4, static_cast<std::uint32_t>(n - 2));
            w.sb(n, c->controlDeltaX);
            w.sb(n, c->controlDeltaY);
            w.sb(n, c->anchorDeltaX);
            w.sb(n, c->anchorDeltaY);
        } else {
            const auto &s = std::get<StyleChangeRecord>(rec);
            // Flag bits match the reader: 0x10 new styles, 0x08 line, 0x04 fill 1, 0x02 fill 0,
            // 0x01 move-to.
            std::uint32_t flags = (s.newStyles ? 0x10 : 0) | (s.lineStyle ? 0x08 : 0) |
                                  (s.fillStyle1 ? 0x04 : 0) | (s.fillStyle0 ? 0x02 : 0) |
                                  (s.moveX ? 0x01 : 0);
            if (flags == 0)
                continue; // would read as the end of the records
            w.ub(1, 0);
            w.ub(5, flags);
            if (s.moveX) {
                // MoveBits has 5 bits, so the shared width is capped at 31.
                int n = std::min(31, std::max(signedBits(*s.moveX), signedBits(s.moveY)));
                w.ub(5, static_cast<std::uint32_t>(n));
                w.sb(n, *s.moveX);
                w.sb(n, s.moveY);
            }
            if (s.fillStyle0)
                w.ub(fillBits, *s.fillStyle0);
            if (s.fillStyle1)
                w.ub(fillBits, *s.fillStyle1);
            if (s.lineStyle)
                w.ub(lineBits, *s.lineStyle);
            if (s.newStyles) {
                writeStyles(w, *s.newStyles, shapeVersion);
                // The widths for the records after this one are computed from the new layer's
                // written counts and stored after the arrays, as the reader expects; the loop then
                // writes those records with them.
                layerBits(records, i + 1, writtenCount(s.newStyles->fillStyles.size(), shapeVersion),
                          writtenCount(s.newStyles->lineStyles.size(), shapeVersion), fillBits, lineBits);
                w.ub(4, static_cast<std::uint32_t>(fillBits));
                w.ub(4, static_cast<std::uint32_t>(lineBits));
            }
        }
    }
    // Six zero bits form the EndShapeRecord; align pads the last byte.
    w.ub(6, 0);
    w.align();
}

// Aligns first so the two 4-bit widths start on a byte boundary; a SHAPE has no style arrays, so
// new styles are refused.
Shape readShape(Reader &r, int shapeVersion) {
    Shape s;
    r.align();
    int fillBits = static_cast<int>(r.ub(4));
    int lineBits = static_cast<int>(r.ub(4));
    readShapeRecords(r, s.records, fillBits, lineBits, shapeVersion, false);
    return s;
}

// With no style arrays the counts are 0, so the widths come only from the largest indices the
// records use.
void writeShape(Writer &w, const Shape &s, int shapeVersion) {
    int fillBits, lineBits;
    layerBits(s.records, 0, 0, 0, fillBits, lineBits);
    w.align();
    w.ub(4, static_cast<std::uint32_t>(fillBits));
    w.ub(4, static_cast<std::uint32_t>(lineBits));
    writeShapeRecords(w, s.records, fillBits, lineBits, shapeVersion);
}

// The style arrays come first, then the initial 4-bit index widths, then records that may replace
// the styles.
ShapeWithStyle readShapeWithStyle(Reader &r, int shapeVersion) {
    ShapeWithStyle s;
    s.styles = readStyles(r, shapeVersion);
    int fillBits = static_cast<int>(r.ub(4));
    int lineBits = static_cast<int>(r.ub(4));
    readShapeRecords(r, s.records, fillBits, lineBits, shapeVersion, true);
    return s;
}

// layerBits gets the same limited counts writeStyles used, so the initial widths cover every
// written style.
void writeShapeWithStyle(Writer &w, const ShapeWithStyle &s, int shapeVersion) {
    writeStyles(w, s.styles, shapeVersion);
    int fillBits, lineBits;
    layerBits(s.records, 0, writtenCount(s.styles.fillStyles.size(), shapeVersion),
              writtenCount(s.styles.lineStyles.size(), shapeVersion), fillBits, lineBits);
    w.ub(4, static_cast<std::uint32_t>(fillBits));
    w.ub(4, static_cast<std::uint32_t>(lineBits));
    writeShapeRecords(w, s.records, fillBits, lineBits, shapeVersion);
}

// version selects RGB or RGBA colours, the count escape and LINESTYLE2. Version 4 adds edge bounds
// and a flags byte whose bits 0x04, 0x02 and 0x01 are read; its other bits are dropped.
DefineShape readDefineShape(Reader &r, int version) {
    DefineShape s;
    s.version = static_cast<std::uint8_t>(version);
    s.id = r.u16();
    s.bounds = r.rect();
    if (version >= 4) {
        s.edgeBounds = r.rect();
        std::uint8_t flags = r.u8();
        s.usesFillWindingRule = flags & 0x04;
        s.usesNonScalingStrokes = flags & 0x02;
        s.usesScalingStrokes = flags & 0x01;
    }
    s.shape = readShapeWithStyle(r, version);
    return s;
}

// Writes the body from the id on; the version is not written here and only chooses the layout.
void writeDefineShape(Writer &w, const DefineShape &s) {
    w.u16(s.id);
    w.rect(s.bounds);
    if (s.version >= 4) {
        w.rect(s.edgeBounds);
        w.u8(static_cast<std::uint8_t>((s.usesFillWindingRule ? 0x04 : 0) |
                                       (s.usesNonScalingStrokes ? 0x02 : 0) |
                                       (s.usesScalingStrokes ? 0x01 : 0)));
    }
    writeShapeWithStyle(w, s.shape, s.version);
}

// The UI32 Offset counts bytes from just after itself to the end edges. Morph style counts always
// allow the 0xFF escape. Start edges are read from a sub-reader cut at that offset, given r's
// absolute position so its errors report file offsets; end edges are read from the rest of r.
DefineMorphShape readDefineMorphShape(Reader &r, int version) {
    DefineMorphShape m;
    m.version = static_cast<std::uint8_t>(version);
    m.id = r.u16();
    m.startBounds = r.rect();
    m.endBounds = r.rect();
    if (version >= 2) {
        m.startEdgeBounds = r.rect();
        m.endEdgeBounds = r.rect();
        std::uint8_t flags = r.u8();
        m.usesNonScalingStrokes = flags & 0x02;
        m.usesScalingStrokes = flags & 0x01;
    }
    std::uint32_t offset = r.u32();
    std::size_t endStart = r.pos() + offset;
    // endStart is used only after this check, which keeps it inside the tag.
    if (offset > r.remaining())
        r.fail("morph end edges offset beyond the tag");
    std::size_t n = readCount(r, 2);
    m.fillStyles.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        m.fillStyles.push_back(readMorphFillStyle(r));
    n = readCount(r, 2);
    m.lineStyles.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        m.lineStyles.push_back(readMorphLineStyle(r, version));
    // Styles running past the offset would make the start edges overlap them, so that is an error.
    if (r.pos() > endStart)
        r.fail("morph end edges offset inside the styles");
    std::size_t startAbs = r.absPos();
    // r.bytes advances r to endStart, so the end edges are read right where the offset points.
    Reader start(r.bytes(endStart - r.pos()), startAbs, r.version());
    m.startEdges = readShape(start, 3);
    m.endEdges = readShape(r, 3);
    return m;
}

// A zero placeholder is written for Offset and patched once the start edges are written: e.g. the
// field at byte 20 and end edges starting at byte 150 give 150 - 20 - 4 = 126.
void writeDefineMorphShape(Writer &w, const DefineMorphShape &m) {
    w.u16(m.id);
    w.rect(m.startBounds);
    w.rect(m.endBounds);
    if (m.version >= 2) {
        w.rect(m.startEdgeBounds);
        w.rect(m.endEdgeBounds);
        w.u8(static_cast<std::uint8_t>((m.usesNonScalingStrokes ? 0x02 : 0) |
                                       (m.usesScalingStrokes ? 0x01 : 0)));
    }
    std::size_t offsetPos = w.size();
    w.u32(0);
    // Morph styles always use the version 2 count rules, so up to 65535 of each kind.
    std::size_t n = writtenCount(m.fillStyles.size(), 2);
    writeCount(w, n, 2);
    for (std::size_t i = 0; i < n; ++i)
        writeMorphFillStyle(w, m.fillStyles[i]);
    n = writtenCount(m.lineStyles.size(), 2);
    writeCount(w, n, 2);
    for (std::size_t i = 0; i < n; ++i)
        writeMorphLineStyle(w, m.lineStyles[i], m.version);
    writeShape(w, m.startEdges, 3);
    w.patchU32(offsetPos, static_cast<std::uint32_t>(w.size() - offsetPos - 4));
    writeShape(w, m.endEdges, 3);
}

// A count byte, then per filter a type byte and a body kept raw. Most types have a fixed body
// length; gradient glow and gradient bevel are sized by their leading colour count (2 colours: 1 +
// 10 + 19 = 30 bytes), and convolution by its matrix dimensions (3 by 3: 2 + 4 + 4 + 36 + 4 + 1 =
// 51 bytes).
std::vector<Filter> readFilters(Reader &r) {
    std::size_t count = r.u8();
    std::vector<Filter> filters;
    filters.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Filter f;
        f.type = r.u8();
        std::size_t len = 0;
        switch (f.type) {
        case 0:
            len = 23;
            break;
        case 1:
            len = 9;
            break;
        case 2:
            len = 15;
            break;
        case 3:
            len = 27;
            break;
        case 4:
        case 7: {
            r.need(1, "gradient filter");
            // rest() peeks without consuming, so the count byte stays at the start of the stored
            // data.
            std::size_t colors = r.rest()[0];
            len = 1 + colors * 5 + 19;
            break;
        }
        case 5: {
            r.need(2, "convolution filter");
            std::size_t x = r.rest()[0], y = r.rest()[1];
            len = 2 + 4 + 4 + x * y * 4 + 4 + 1;
            break;
        }
        case 6:
            len = 80;
            break;
        default:
            r.fail("unknown filter type " + std::to_string(f.type));
        }
        f.data = r.byteVector(len);
        filters.push_back(std::move(f));
    }
    return filters;
}

// At most 255 filters fit the count byte; bodies are written exactly as stored, so each must have
// the length its type implies for the reader to parse it back.
void writeFilters(Writer &w, const std::vector<Filter> &filters) {
    std::size_t count = std::min<std::size_t>(filters.size(), 255);
    w.u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        w.u8(filters[i].type);
        w.bytes(filters[i].data);
    }
}

} // namespace swf::format::detail

namespace swf::format {

namespace {
// Turns a ReadError into a ParseError with kNoTag, since these entry points parse standalone data
// rather than a tag; other exceptions pass through.
template <class T, class F> ParseResult<T> guarded(F &&f) {
    try {
        return f();
    } catch (const ReadError &e) {
        return ParseError{e.what, kNoTag, e.offset};
    }
}
} // namespace

// data must start at the byte holding NumFillBits and NumLineBits.
ParseResult<Shape> parseShape(std::span<const std::uint8_t> data, int shapeVersion) {
    return guarded<Shape>([&] {
        Reader r(data);
        return detail::readShape(r, shapeVersion);
    });
}

std::vector<std::uint8_t> writeShape(const Shape &shape, int shapeVersion) {
    Writer w;
    detail::writeShape(w, shape, shapeVersion);
    return w.take();
}

// data must start at the fill style count.
ParseResult<ShapeWithStyle> parseShapeWithStyle(std::span<const std::uint8_t> data, int shapeVersion) {
    return guarded<ShapeWithStyle>([&] {
        Reader r(data);
        return detail::readShapeWithStyle(r, shapeVersion);
    });
}

std::vector<std::uint8_t> writeShapeWithStyle(const ShapeWithStyle &shape, int shapeVersion) {
    Writer w;
    detail::writeShapeWithStyle(w, shape, shapeVersion);
    return w.take();
}

} // namespace swf::format
