/*
 * Reads and writes the bodies of SWF tags and the headers that frame them. parseTags walks a
 * timeline header by header and hands each body to parseTag, which runs readTag inside a try
 * block, so that a Reader error or an allocation failure becomes a ParseError value. readTag
 * dispatches on the code to per-tag readers. Writing runs the other way: writeTag gets the code
 * from tagCode, writeBody serializes through a Writer, and appendTag adds the short or long
 * header. Writers set each flag bit from whether its optional field is present and emit the fields
 * in the order the matching reader expects. Sprites recurse through parseTags and writeTagBody.
 */
#include "swf/format/detail.h"
#include "swf/format/movie.h"
#include "swf/format/strings.h"

#include <algorithm>

namespace swf::format {

using namespace detail;

namespace {

// Merges lambdas into one visitor, used with std::visit by tagCode and writeBody.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Length-prefixed font name (UI8 length, no terminator; a trailing NUL is dropped).
std::string readFontName(Reader &r) {
    std::size_t len = r.u8();
    auto b = r.bytes(len);
    // Every trailing zero is dropped, not only one: length 3 with bytes 41 00 00 reads as "A".
    while (!b.empty() && b.back() == 0)
        b = b.first(b.size() - 1);
    return decodeString(b, r.version(), r.codePage());
}

void writeFontName(Writer &w, const std::string &name) {
    auto b = encodeString(name, w.version(), w.codePage());
    // The reader drops trailing NULs, and a name longer than its length byte is cut at a
    // character boundary, so that what is written reads back as written.
    std::size_t n = std::min<std::size_t>(b.size(), 255);
    // Each pass strips trailing zeros. It stops when nothing was cut or nothing is left, and
    // otherwise keeps the cut only if it round-trips. For a long UTF-8 name with a three-byte
    // character at bytes 253–255, cuts of 255 and 254 bytes decode to U+FFFD and re-encode
    // differently, so the name keeps 253 bytes.
    for (;; --n) {
        while (n > 0 && b[n - 1] == 0)
            --n;
        if (n == b.size() || n == 0)
            break;
        std::span<const std::uint8_t> cut(b.data(), n);
        auto again = encodeString(decodeString(cut, w.version(), w.codePage()), w.version(), w.codePage());
        if (again.size() == n && std::equal(again.begin(), again.end(), cut.begin()))
            break;
    }
    b.resize(n);
    // n is at most 255 here, so the length byte holds it exactly.
    w.u8(static_cast<std::uint8_t>(b.size()));
    w.bytes(b);
}

SoundInfo readSoundInfo(Reader &r) {
    SoundInfo s;
    // 0x20 and 0x10 are the sync bits; the low four bits mark optional fields, read in order: in
    // point, out point, loop count, envelope.
    std::uint8_t f = r.u8();
    s.syncStop = f & 0x20;
    s.syncNoMultiple = f & 0x10;
    if (f & 0x01)
        s.inPoint = r.u32();
    if (f & 0x02)
        s.outPoint = r.u32();
    if (f & 0x04)
        s.loopCount = r.u16();
    if (f & 0x08) {
        std::size_t n = r.u8();
        // Each envelope point takes 8 bytes (u32 position, two u16 levels), and the whole count is
        // checked before the vector is sized.
        r.need(n * 8, "sound envelope");
        std::vector<SoundEnvelopePoint> env(n);
        for (auto &p : env) {
            p.pos44 = r.u32();
            p.leftLevel = r.u16();
            p.rightLevel = r.u16();
        }
        s.envelope = std::move(env);
    }
    return s;
}

void writeSoundInfo(Writer &w, const SoundInfo &s) {
    w.u8(static_cast<std::uint8_t>((s.syncStop ? 0x20 : 0) | (s.syncNoMultiple ? 0x10 : 0) |
                                   (s.envelope ? 0x08 : 0) | (s.loopCount ? 0x04 : 0) |
                                   (s.outPoint ? 0x02 : 0) | (s.inPoint ? 0x01 : 0)));
    if (s.inPoint)
        w.u32(*s.inPoint);
    if (s.outPoint)
        w.u32(*s.outPoint);
    if (s.loopCount)
        w.u16(*s.loopCount);
    if (s.envelope) {
        // The count is one byte, so envelope points past 255 are not written.
        std::size_t n = std::min<std::size_t>(s.envelope->size(), 255);
        w.u8(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            w.u32((*s.envelope)[i].pos44);
            w.u16((*s.envelope)[i].leftLevel);
            w.u16((*s.envelope)[i].rightLevel);
        }
    }
}

// Reads records until a flag byte of zero. The low four bits are the button states, and button2
// records add a colour transform with alpha plus filters (flag 0x10) and a blend mode (flag 0x20).
std::vector<ButtonRecord> readButtonRecords(Reader &r, bool button2) {
    std::vector<ButtonRecord> records;
    for (;;) {
        std::uint8_t f = r.u8();
        if (f == 0)
            break;
        ButtonRecord b;
        b.stateHitTest = f & 0x08;
        b.stateDown = f & 0x04;
        b.stateOver = f & 0x02;
        b.stateUp = f & 0x01;
        b.characterId = r.u16();
        b.depth = r.u16();
        b.matrix = r.matrix();
        if (button2) {
            b.colorTransform = r.colorTransform(true);
            if (f & 0x10)
                b.filters = readFilters(r);
            if (f & 0x20)
                b.blendMode = r.u8();
        }
        records.push_back(std::move(b));
    }
    return records;
}

void writeButtonRecords(Writer &w, const std::vector<ButtonRecord> &records, bool button2) {
    for (const auto &b : records) {
        std::uint8_t f = static_cast<std::uint8_t>((b.stateHitTest ? 0x08 : 0) | (b.stateDown ? 0x04 : 0) |
                                                   (b.stateOver ? 0x02 : 0) | (b.stateUp ? 0x01 : 0));
        // The filter and blend-mode bits exist only in button2 records, since DefineButton records
        // carry neither field.
        if (button2)
            f |= static_cast<std::uint8_t>((b.filters ? 0x10 : 0) | (b.blendMode ? 0x20 : 0));
        if (f == 0)
            continue; // would read as the end of the list
        w.u8(f);
        w.u16(b.characterId);
        w.u16(b.depth);
        w.matrix(b.matrix);
        if (button2) {
            w.colorTransform(b.colorTransform, true);
            if (b.filters)
                writeFilters(w, *b.filters);
            if (b.blendMode)
                w.u8(*b.blendMode);
        }
    }
    // Zero flag byte that ends the list for readButtonRecords.
    w.u8(0);
}

std::uint32_t readEventFlags(Reader &r) {
    // Event flags widen from 16 to 32 bits at SWF 6, both for the all-events field and for each
    // record.
    return r.version() >= 6 ? r.u32() : r.u16();
}

void writeEventFlags(Writer &w, std::uint32_t f) {
    if (w.version() >= 6)
        w.u32(f);
    else
        w.u16(static_cast<std::uint16_t>(f));
}

ClipActions readClipActions(Reader &r) {
    ClipActions c;
    // Leading u16 read and discarded; writeClipActions writes 0 there.
    r.u16();
    c.allEventFlags = readEventFlags(r);
    for (;;) {
        // Some files end without the end flag, or with a 2-byte one in SWF 6+.
        if (r.remaining() == 0)
            break;
        // Fewer than 4 bytes cannot hold a 32-bit flags field, so a 2-byte end marker is read
        // instead, and a nonzero value there fails.
        if (r.version() >= 6 && r.remaining() < 4) {
            if (r.u16() != 0)
                r.fail("truncated clip event flags");
            break;
        }
        std::uint32_t flags = readEventFlags(r);
        if (flags == 0)
            break;
        ClipActionRecord rec;
        rec.eventFlags = flags;
        // The record size covers the optional key-code byte and the action bytes. The body gets
        // its own Reader over exactly those bytes, carrying its absolute position, so reading it
        // cannot run into the next record.
        std::uint32_t size = r.u32();
        std::size_t bodyPos = r.absPos();
        Reader body(r.bytes(size), bodyPos, r.version());
        // The key-code byte exists only for KeyPress records from SWF 6 on; restVector then takes
        // the rest as actions.
        if (r.version() >= 6 && (flags & clipevent::kKeyPress))
            rec.keyCode = body.u8();
        rec.actions = body.restVector();
        c.records.push_back(std::move(rec));
    }
    return c;
}

void writeClipActions(Writer &w, const ClipActions &c) {
    w.u16(0);
    writeEventFlags(w, c.allEventFlags);
    for (const auto &rec : c.records) {
        // A record whose flags are zero would read as the end of the list, so it is left out.
        if (rec.eventFlags == 0)
            continue;
        writeEventFlags(w, rec.eventFlags);
        bool key = w.version() >= 6 && (rec.eventFlags & clipevent::kKeyPress);
        // The size counts the key-code byte, so 10 action bytes on a KeyPress record in SWF 6 give
        // 11.
        w.u32(static_cast<std::uint32_t>(rec.actions.size() + (key ? 1 : 0)));
        if (key)
            w.u8(rec.keyCode);
        w.bytes(rec.actions);
    }
    writeEventFlags(w, 0);
}

PlaceObject2 readPlaceObject2(Reader &r, int version) {
    PlaceObject2 p;
    p.version = static_cast<std::uint8_t>(version);
    std::uint8_t f = r.u8();
    // Version 3 adds a second flag byte. Fields follow in this order: depth, class name, character
    // id, matrix, colour transform, ratio, name, clip depth, then the version 3 fields, and clip
    // actions last.
    std::uint8_t f2 = version >= 3 ? r.u8() : 0;
    p.move = f & 0x01;
    p.depth = r.u16();
    p.hasImage = f2 & 0x10;
    // A class name is read when f2 flag 0x08 is set, and also when hasImage is set and no
    // character id follows.
    if ((f2 & 0x08) || (p.hasImage && !(f & 0x02)))
        p.className = r.string();
    if (f & 0x02)
        p.characterId = r.u16();
    if (f & 0x04)
        p.matrix = r.matrix();
    if (f & 0x08)
        p.colorTransform = r.colorTransform(true);
    if (f & 0x10)
        p.ratio = r.u16();
    if (f & 0x20)
        p.name = r.string();
    if (f & 0x40)
        p.clipDepth = r.u16();
    if (f2 & 0x01)
        p.filters = readFilters(r);
    if (f2 & 0x02)
        p.blendMode = r.u8();
    // Files often end the tag before a flagged cache byte.
    if ((f2 & 0x04) && !r.atEnd())
        p.bitmapCache = r.u8();
    if (f2 & 0x20)
        p.visible = r.u8();
    if (f2 & 0x40)
        p.backgroundColor = r.rgba();
    // Clip actions run to the end of the body, so they must come last.
    if (f & 0x80)
        p.clipActions = readClipActions(r);
    return p;
}

void writePlaceObject2(Writer &w, const PlaceObject2 &p) {
    std::uint8_t f =
        static_cast<std::uint8_t>((p.clipActions ? 0x80 : 0) | (p.clipDepth ? 0x40 : 0) |
                                  (p.name ? 0x20 : 0) | (p.ratio ? 0x10 : 0) | (p.colorTransform ? 0x08 : 0) |
                                  (p.matrix ? 0x04 : 0) | (p.characterId ? 0x02 : 0) | (p.move ? 0x01 : 0));
    w.u8(f);
    // The second flag byte and the fields it covers exist only in version 3. For version 2 they
    // are not written, even when set.
    if (p.version >= 3) {
        w.u8(static_cast<std::uint8_t>((p.backgroundColor ? 0x40 : 0) | (p.visible ? 0x20 : 0) |
                                       (p.hasImage ? 0x10 : 0) | (p.className ? 0x08 : 0) |
                                       (p.bitmapCache ? 0x04 : 0) | (p.blendMode ? 0x02 : 0) |
                                       (p.filters ? 0x01 : 0)));
    }
    w.u16(p.depth);
    if (p.version >= 3 && p.className)
        w.string(*p.className);
    if (p.characterId)
        w.u16(*p.characterId);
    if (p.matrix)
        w.matrix(*p.matrix);
    if (p.colorTransform)
        w.colorTransform(*p.colorTransform, true);
    if (p.ratio)
        w.u16(*p.ratio);
    if (p.name)
        w.string(*p.name);
    if (p.clipDepth)
        w.u16(*p.clipDepth);
    if (p.version >= 3) {
        if (p.filters)
            writeFilters(w, *p.filters);
        if (p.blendMode)
            w.u8(*p.blendMode);
        if (p.bitmapCache)
            w.u8(*p.bitmapCache);
        if (p.visible)
            w.u8(*p.visible);
        if (p.backgroundColor)
            w.rgba(*p.backgroundColor);
    }
    if (p.clipActions)
        writeClipActions(w, *p.clipActions);
}

// Glyph shapes addressed by an offset table; ends[i] is the end of glyph i.
std::vector<Shape> readGlyphs(Reader &table, const std::vector<std::size_t> &offsets, std::size_t end) {
    // Glyph i spans from offsets[i] to the next offset, or to `end` for the last one, with offsets
    // counted from the table start. Offsets {4, 20} with end 50 give glyph 0 at bytes 4–20 and
    // glyph 1 at bytes 20–50.
    std::vector<Shape> glyphs;
    glyphs.reserve(offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        std::size_t from = offsets[i];
        std::size_t to = i + 1 < offsets.size() ? offsets[i + 1] : end;
        // An offset past the next one or past the table fails the whole tag.
        if (from > to || to > table.size())
            table.fail("glyph offset out of range");
        auto all = table.rest(); // table reader is positioned at the table start
        // Each glyph is parsed from its own slice, so a shape that overreads stops at the glyph
        // boundary. The slice carries its absolute position.
        Reader g(all.subspan(from, to - from), table.absPos() + from, table.version());
        glyphs.push_back(detail::readShape(g, 1));
    }
    return glyphs;
}

DefineFont readDefineFont(Reader &r) {
    DefineFont f;
    f.id = r.u16();
    // A body with only the id gives a font without glyphs.
    if (r.atEnd())
        return f;
    // The table reader starts where the offsets start, because the offsets count from there.
    Reader table(r.rest(), r.absPos(), r.version());
    // Peeks at the first offset without advancing r. Since the shapes follow a table of 2-byte
    // offsets, the first offset equals the table size: 8 means 4 glyphs.
    std::uint16_t first = Reader(r.rest(), r.absPos()).u16();
    std::size_t n = first / 2;
    if (n == 0)
        return f;
    // Checks that the whole offset table fits before it is read.
    r.need(n * 2, "glyph offset table");
    std::vector<std::size_t> offsets(n);
    Reader o(r.rest(), r.absPos());
    for (auto &off : offsets)
        off = o.u16();
    // The last glyph runs to the end of the body.
    f.glyphs = readGlyphs(table, offsets, table.size());
    return f;
}

void writeDefineFont(Writer &w, const DefineFont &f) {
    w.u16(f.id);
    // With no glyphs only the id is written, which readDefineFont reads back through its early
    // return.
    if (f.glyphs.empty())
        return;
    std::vector<std::vector<std::uint8_t>> shapes;
    for (const auto &g : f.glyphs)
        shapes.push_back(writeShape(g, 1));
    // The first shape begins right after the offset table. Three glyphs of 10, 12 and 8 bytes give
    // offsets 6, 16 and 28, and the reader recovers the count as 6 / 2 = 3.
    std::size_t off = shapes.size() * 2;
    for (const auto &s : shapes) {
        w.u16(static_cast<std::uint16_t>(off));
        off += s.size();
    }
    for (const auto &s : shapes)
        w.bytes(s);
}

DefineFontInfo readDefineFontInfo(Reader &r, int version) {
    DefineFontInfo f;
    f.version = static_cast<std::uint8_t>(version);
    f.fontId = r.u16();
    f.name = readFontName(r);
    std::uint8_t flags = r.u8();
    // Style and encoding bits share one flag byte, and version 2 adds a language code after it.
    f.smallText = flags & 0x20;
    f.shiftJis = flags & 0x10;
    f.ansi = flags & 0x08;
    f.italic = flags & 0x04;
    f.bold = flags & 0x02;
    f.wideCodes = flags & 0x01;
    if (version >= 2)
        f.languageCode = r.u8();
    // The code table fills the rest of the body, one u16 per glyph when wideCodes is set and one
    // byte otherwise; a trailing odd byte is ignored in the wide case.
    std::size_t n = f.wideCodes ? r.remaining() / 2 : r.remaining();
    f.codes.resize(n);
    for (auto &c : f.codes)
        c = f.wideCodes ? r.u16() : r.u8();
    return f;
}

void writeDefineFontInfo(Writer &w, const DefineFontInfo &f) {
    w.u16(f.fontId);
    writeFontName(w, f.name);
    w.u8(static_cast<std::uint8_t>((f.smallText ? 0x20 : 0) | (f.shiftJis ? 0x10 : 0) | (f.ansi ? 0x08 : 0) |
                                   (f.italic ? 0x04 : 0) | (f.bold ? 0x02 : 0) | (f.wideCodes ? 0x01 : 0)));
    if (f.version >= 2)
        w.u8(f.languageCode);
    for (auto c : f.codes) {
        if (f.wideCodes)
            w.u16(c);
        else
            w.u8(static_cast<std::uint8_t>(c));
    }
}

FontLayout readFontLayout(Reader &r, std::size_t glyphs, bool wideCodes) {
    FontLayout l;
    l.ascent = r.u16();
    l.descent = r.u16();
    l.leading = r.s16();
    // The advance table takes 2 bytes per glyph and is checked before it is sized.
    r.need(glyphs * 2, "font advance table");
    l.advances.resize(glyphs);
    for (auto &a : l.advances)
        a = r.s16();
    // The bounds check allows at least one byte per rect before the vector is sized.
    if (glyphs > r.remaining())
        r.fail("truncated font bounds table");
    l.bounds.resize(glyphs);
    for (auto &b : l.bounds)
        b = r.rect();
    if (r.remaining() < 2)
        return l; // kerning count missing in some files
    std::size_t n = r.u16();
    // Kerning records take 6 bytes with wide codes (two u16 codes and an s16) and 4 with narrow
    // ones.
    r.need(n * (wideCodes ? 6 : 4), "kerning table");
    l.kerning.resize(n);
    for (auto &k : l.kerning) {
        k.code1 = wideCodes ? r.u16() : r.u8();
        k.code2 = wideCodes ? r.u16() : r.u8();
        k.adjustment = r.s16();
    }
    return l;
}

DefineFont2 readDefineFont2(Reader &r, int version) {
    DefineFont2 f;
    f.version = static_cast<std::uint8_t>(version);
    f.id = r.u16();
    std::uint8_t flags = r.u8();
    bool hasLayout = flags & 0x80;
    f.shiftJis = flags & 0x40;
    f.smallText = flags & 0x20;
    f.ansi = flags & 0x10;
    f.wideOffsets = flags & 0x08;
    f.wideCodes = flags & 0x04;
    f.italic = flags & 0x02;
    f.bold = flags & 0x01;
    f.languageCode = r.u8();
    f.name = readFontName(r);
    std::size_t n = r.u16();
    // w is the width of each offset; kw is the size of one kerning record.
    std::size_t w = f.wideOffsets ? 4 : 2;
    std::size_t kw = f.wideCodes ? 6 : 4;
    if (n > 0) {
        // n glyph offsets plus the code table offset, all of width w.
        r.need((n + 1) * w, "glyph offset table");
        // Created before the offsets are consumed, so glyph offsets and codeOffset both count from
        // the start of the offset table.
        Reader table(r.rest(), r.absPos(), r.version());
        std::vector<std::size_t> offsets(n);
        for (auto &o : offsets)
            o = f.wideOffsets ? r.u32() : r.u16();
        std::size_t codeOffset = f.wideOffsets ? r.u32() : r.u16();
        if (codeOffset > table.size())
            r.fail("code table offset out of range");
        // Glyph shapes end where the code table begins.
        f.glyphs = readGlyphs(table, offsets, codeOffset);
        // Codes are read from their own reader at codeOffset. The layout follows the codes in that
        // reader, so its start depends on the glyph count and the code width.
        Reader codes(table.rest().subspan(codeOffset), table.absPos() + codeOffset, r.version());
        f.codes.resize(n);
        for (auto &c : f.codes)
            c = f.wideCodes ? codes.u16() : codes.u8();
        if (hasLayout)
            f.layout = readFontLayout(codes, n, f.wideCodes);
        return f;
    }
    // Zero glyphs: the CodeTableOffset may or may not be present.
    std::size_t rem = r.remaining();
    if (!hasLayout) {
        // Without a layout, the offset is taken as present exactly when at least w bytes remain.
        f.hasCodeTableOffsetWithoutGlyphs = rem >= w;
    } else {
        // The size a zero-glyph layout would have if it started skip bytes in: 8 fixed bytes
        // (ascent, descent, leading, kerning count, with the count at skip+6) plus kw per kerning
        // record. SIZE_MAX means the fixed part does not fit.
        auto layoutSize = [&](std::size_t skip) -> std::size_t {
            if (rem < skip + 8)
                return SIZE_MAX;
            auto b = r.rest();
            std::size_t k = b[skip + 6] | (b[skip + 7] << 8);
            return skip + 8 + k * kw;
        };
        std::size_t a = layoutSize(0), b = layoutSize(w);
        // The offset counts as present when reading without it would not exactly fill the rest,
        // and reading with it would, or reading without it would overrun. Example: w = 2, rem =
        // 10, a zero kerning count at bytes 8–9, so b = 10. If bytes 6–7 are zero, a = 8, and the
        // offset is present.
        f.hasCodeTableOffsetWithoutGlyphs = !(a == rem) && (b == rem || a > rem);
    }
    // Skips the offset so that readFontLayout starts at the ascent.
    if (f.hasCodeTableOffsetWithoutGlyphs)
        r.skip(w);
    if (hasLayout)
        f.layout = readFontLayout(r, 0, f.wideCodes);
    return f;
}

void writeDefineFont2(Writer &w, const DefineFont2 &f) {
    std::vector<std::vector<std::uint8_t>> shapes;
    std::size_t total = 0;
    for (const auto &g : f.glyphs) {
        shapes.push_back(writeShape(g, 1));
        total += shapes.back().size();
    }
    // The glyph count field is 16 bits, so at most 0xFFFF glyphs are written, and the code,
    // advance and bounds loops stop at n.
    std::size_t n = std::min<std::size_t>(shapes.size(), 0xFFFF);
    // Wide offsets are used when flagged or when 16-bit offsets cannot reach the end: two glyphs
    // of 40000 bytes give 6 + 80000 > 0xFFFF.
    bool wide = f.wideOffsets || (n + 1) * 2 + total > 0xFFFF;
    w.u16(f.id);
    w.u8(static_cast<std::uint8_t>((f.layout ? 0x80 : 0) | (f.shiftJis ? 0x40 : 0) |
                                   (f.smallText ? 0x20 : 0) | (f.ansi ? 0x10 : 0) | (wide ? 0x08 : 0) |
                                   (f.wideCodes ? 0x04 : 0) | (f.italic ? 0x02 : 0) | (f.bold ? 0x01 : 0)));
    w.u8(f.languageCode);
    writeFontName(w, f.name);
    w.u16(static_cast<std::uint16_t>(n));
    auto offset = [&](std::size_t v) {
        if (wide)
            w.u32(static_cast<std::uint32_t>(v));
        else
            w.u16(static_cast<std::uint16_t>(v));
    };
    if (n > 0) {
        // Offsets start after a table of n + 1 entries of the chosen width. The extra entry
        // written after the loop is the code table offset, which equals the end of the shapes.
        std::size_t off = (n + 1) * (wide ? 4 : 2);
        for (std::size_t i = 0; i < n; ++i) {
            offset(off);
            off += shapes[i].size();
        }
        offset(off);
        for (std::size_t i = 0; i < n; ++i)
            w.bytes(shapes[i]);
        for (std::size_t i = 0; i < n; ++i) {
            // Missing codes are written as 0, so the code table always has n entries.
            std::uint16_t c = i < f.codes.size() ? f.codes[i] : 0;
            if (f.wideCodes)
                w.u16(c);
            else
                w.u8(static_cast<std::uint8_t>(c));
        }
    } else if (f.hasCodeTableOffsetWithoutGlyphs) {
        // With no glyphs, the lone offset holds its own width and points just past itself.
        offset(wide ? 4 : 2);
    }
    if (f.layout) {
        const FontLayout &l = *f.layout;
        w.u16(l.ascent);
        w.u16(l.descent);
        w.s16(l.leading);
        // Advances and bounds are padded with 0 and an empty Rect to exactly n entries, because
        // the reader expects one of each per glyph.
        for (std::size_t i = 0; i < n; ++i)
            w.s16(i < l.advances.size() ? l.advances[i] : 0);
        for (std::size_t i = 0; i < n; ++i)
            w.rect(i < l.bounds.size() ? l.bounds[i] : Rect{});
        // The kerning count is 16 bits, so records past 0xFFFF are not written.
        std::size_t k = std::min<std::size_t>(l.kerning.size(), 0xFFFF);
        w.u16(static_cast<std::uint16_t>(k));
        for (std::size_t i = 0; i < k; ++i) {
            if (f.wideCodes) {
                w.u16(l.kerning[i].code1);
                w.u16(l.kerning[i].code2);
            } else {
                w.u8(static_cast<std::uint8_t>(l.kerning[i].code1));
                w.u8(static_cast<std::uint8_t>(l.kerning[i].code2));
            }
            w.s16(l.kerning[i].adjustment);
        }
    }
}

DefineText readDefineText(Reader &r, int version) {
    DefineText t;
    t.version = static_cast<std::uint8_t>(version);
    t.id = r.u16();
    t.bounds = r.rect();
    t.matrix = r.matrix();
    // Bit widths of every glyph index and advance in the tag. Anything above 32 fails.
    int glyphBits = r.u8();
    int advanceBits = r.u8();
    if (glyphBits > 32 || advanceBits > 32)
        r.fail("text glyph or advance bits above 32");
    // Records end at a zero byte or at the end of the body.
    while (!r.atEnd()) {
        std::uint8_t f = r.u8();
        if (f == 0)
            break;
        // A nonzero record byte without bit 0x80 is rejected.
        if (!(f & 0x80))
            r.fail("bad text record type");
        TextRecord rec;
        // Fields come in the order font id, colour, x, y, height. The height exists only when flag
        // 0x08 brings a font id.
        if (f & 0x08)
            rec.fontId = r.u16();
        if (f & 0x04)
            rec.color = version >= 2 ? r.rgba() : r.rgb();
        if (f & 0x01)
            rec.xOffset = r.s16();
        if (f & 0x02)
            rec.yOffset = r.s16();
        if (f & 0x08)
            rec.textHeight = r.u16();
        std::size_t n = r.u8();
        rec.glyphs.resize(n);
        for (auto &g : rec.glyphs) {
            g.index = r.ub(glyphBits);
            g.advance = r.sb(advanceBits);
        }
        // Glyph entries are bit-packed, and each record is padded to a byte boundary.
        r.align();
        t.records.push_back(std::move(rec));
    }
    return t;
}

void writeDefineText(Writer &w, const DefineText &t) {
    // The tag holds one width for indices and one for advances, so the widest value across all
    // records sets each width. With no glyphs both are 0.
    int glyphBits = 0, advanceBits = 0;
    for (const auto &rec : t.records)
        for (const auto &g : rec.glyphs) {
            glyphBits = std::max(glyphBits, unsignedBits(g.index));
            advanceBits = std::max(advanceBits, signedBits(g.advance));
        }
    w.u16(t.id);
    w.rect(t.bounds);
    w.matrix(t.matrix);
    w.u8(static_cast<std::uint8_t>(glyphBits));
    w.u8(static_cast<std::uint8_t>(advanceBits));
    for (const auto &rec : t.records) {
        // More than 255 glyphs continue in style-less records.
        std::size_t done = 0;
        bool first = true;
        // The do-while writes at least one record per TextRecord, even one with no glyphs. 600
        // glyphs become records of 255, 255 and 90, and only the first carries style fields.
        do {
            std::uint8_t f = 0x80;
            if (first)
                f |= static_cast<std::uint8_t>((rec.fontId ? 0x08 : 0) | (rec.color ? 0x04 : 0) |
                                               (rec.yOffset ? 0x02 : 0) | (rec.xOffset ? 0x01 : 0));
            w.u8(f);
            if (first) {
                if (rec.fontId)
                    w.u16(*rec.fontId);
                if (rec.color) {
                    if (t.version >= 2)
                        w.rgba(*rec.color);
                    else
                        w.rgb(*rec.color);
                }
                if (rec.xOffset)
                    w.s16(*rec.xOffset);
                if (rec.yOffset)
                    w.s16(*rec.yOffset);
                // The height is written only together with a font id, which is what the reader
                // expects.
                if (rec.fontId)
                    w.u16(rec.textHeight);
            }
            std::size_t n = std::min<std::size_t>(rec.glyphs.size() - done, 255);
            w.u8(static_cast<std::uint8_t>(n));
            for (std::size_t i = 0; i < n; ++i) {
                w.ub(glyphBits, rec.glyphs[done + i].index);
                w.sb(advanceBits, rec.glyphs[done + i].advance);
            }
            w.align();
            done += n;
            first = false;
        } while (done < rec.glyphs.size());
    }
    // Zero byte that ends the record list.
    w.u8(0);
}

DefineEditText readDefineEditText(Reader &r) {
    DefineEditText e;
    e.id = r.u16();
    e.bounds = r.rect();
    std::uint8_t f1 = r.u8();
    // Two flag bytes. Optional fields follow in this order: font id, font class, height, colour,
    // max length, layout; then the variable name, always present, and the initial text, last.
    std::uint8_t f2 = r.u8();
    e.wordWrap = f1 & 0x40;
    e.multiline = f1 & 0x20;
    e.password = f1 & 0x10;
    e.readOnly = f1 & 0x08;
    e.autoSize = f2 & 0x40;
    e.noSelect = f2 & 0x10;
    e.border = f2 & 0x08;
    e.wasStatic = f2 & 0x04;
    e.html = f2 & 0x02;
    e.useOutlines = f2 & 0x01;
    if (f1 & 0x01)
        e.fontId = r.u16();
    if (f2 & 0x80)
        e.fontClass = r.string();
    // The font height is present when either a font id or a font class is.
    if ((f1 & 0x01) || (f2 & 0x80))
        e.fontHeight = r.u16();
    if (f1 & 0x04)
        e.textColor = r.rgba();
    if (f1 & 0x02)
        e.maxLength = r.u16();
    if (f2 & 0x20) {
        DefineEditText::Layout l;
        l.align = r.u8();
        l.leftMargin = r.u16();
        l.rightMargin = r.u16();
        l.indent = r.u16();
        l.leading = r.s16();
        e.layout = l;
    }
    e.variableName = r.string();
    if (f1 & 0x80)
        e.initialText = r.string();
    return e;
}

void writeDefineEditText(Writer &w, const DefineEditText &e) {
    w.u16(e.id);
    w.rect(e.bounds);
    w.u8(static_cast<std::uint8_t>((e.initialText ? 0x80 : 0) | (e.wordWrap ? 0x40 : 0) |
                                   (e.multiline ? 0x20 : 0) | (e.password ? 0x10 : 0) |
                                   (e.readOnly ? 0x08 : 0) | (e.textColor ? 0x04 : 0) |
                                   (e.maxLength ? 0x02 : 0) | (e.fontId ? 0x01 : 0)));
    w.u8(static_cast<std::uint8_t>(
        (e.fontClass ? 0x80 : 0) | (e.autoSize ? 0x40 : 0) | (e.layout ? 0x20 : 0) | (e.noSelect ? 0x10 : 0) |
        (e.border ? 0x08 : 0) | (e.wasStatic ? 0x04 : 0) | (e.html ? 0x02 : 0) | (e.useOutlines ? 0x01 : 0)));
    if (e.fontId)
        w.u16(*e.fontId);
    if (e.fontClass)
        w.string(*e.fontClass);
    if (e.fontId || e.fontClass)
        w.u16(e.fontHeight);
    if (e.textColor)
        w.rgba(*e.textColor);
    if (e.maxLength)
        w.u16(*e.maxLength);
    if (e.layout) {
        w.u8(e.layout->align);
        w.u16(e.layout->leftMargin);
        w.u16(e.layout->rightMargin);
        w.u16(e.layout->indent);
        w.s16(e.layout->leading);
    }
    w.string(e.variableName);
    if (e.initialText)
        w.string(*e.initialText);
}

DefineButton2 readDefineButton2(Reader &r) {
    DefineButton2 b;
    b.id = r.u16();
    b.trackAsMenu = r.u8() & 0x01;
    // The action offset counts from the position of the offset field itself.
    std::size_t offsetPos = r.pos();
    std::size_t actionOffset = r.u16();
    b.records = readButtonRecords(r, true);
    // An offset of 0 means the button has no condition actions, and any bytes after the records
    // are ignored.
    if (actionOffset == 0)
        return b;
    std::size_t start = offsetPos + actionOffset;
    // The actions must start between the end of the records and the end of the body. With the
    // offset field at 3 and the records ending at 40, an offset of 37 gives 40.
    if (start < r.pos() || start > r.size())
        r.fail("button action offset out of range");
    r.skip(start - r.pos());
    while (!r.atEnd()) {
        // Each condition action begins with a u16 size covering its 4-byte header (the size and
        // the conditions) plus its actions.
        std::size_t size = r.u16();
        ButtonCondAction a;
        a.conditions = r.u16();
        // A size pointing outside the tag means "last record".
        bool last = size == 0 || size < 4 || size - 4 > r.remaining();
        a.actions = last ? r.restVector() : r.byteVector(size - 4);
        b.actions.push_back(std::move(a));
        if (last)
            break;
    }
    return b;
}

void writeDefineButton2(Writer &w, const DefineButton2 &b) {
    w.u16(b.id);
    w.u8(b.trackAsMenu ? 1 : 0);
    std::size_t offsetPos = w.size();
    w.u16(0);
    writeButtonRecords(w, b.records, true);
    // With no actions the offset stays 0, which the reader treats as none.
    if (b.actions.empty())
        return;
    // Patched once the records are written, since only then is the distance from the offset field
    // known.
    w.patchU16(offsetPos, static_cast<std::uint16_t>(w.size() - offsetPos));
    for (std::size_t i = 0; i < b.actions.size(); ++i) {
        bool last = i + 1 == b.actions.size();
        // The last record gets size 0; each other record gets 4 plus its action bytes.
        w.u16(last ? 0 : static_cast<std::uint16_t>(4 + b.actions[i].actions.size()));
        w.u16(b.actions[i].conditions);
        w.bytes(b.actions[i].actions);
    }
}

std::vector<AssetName> readAssets(Reader &r) {
    std::size_t n = r.u16();
    // The count is checked against 3 bytes per entry before the vector is sized.
    if (n * 3 > r.remaining())
        r.fail("asset count exceeds the data");
    std::vector<AssetName> assets(n);
    for (auto &a : assets) {
        a.id = r.u16();
        a.name = r.string();
    }
    return assets;
}

void writeAssets(Writer &w, const std::vector<AssetName> &assets) {
    // The count is 16 bits, so entries past 0xFFFF are not written.
    std::size_t n = std::min<std::size_t>(assets.size(), 0xFFFF);
    w.u16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        w.u16(assets[i].id);
        w.string(assets[i].name);
    }
}

Tag readTag(std::uint16_t code, Reader &r, const TagContext &ctx, std::vector<ParseError> *warnings) {
    // Each case reads its fields in file order. Tags that share a layout pass a version derived
    // from the code, and codes not listed fall through to UnknownTag with their raw bytes.
    switch (static_cast<TagCode>(code)) {
    case TagCode::End:
        return End{};
    case TagCode::ShowFrame:
        return ShowFrame{};
    case TagCode::DefineShape:
        return readDefineShape(r, 1);
    case TagCode::DefineShape2:
        return readDefineShape(r, 2);
    case TagCode::DefineShape3:
        return readDefineShape(r, 3);
    case TagCode::DefineShape4:
        return readDefineShape(r, 4);
    case TagCode::PlaceObject: {
        PlaceObject p;
        p.characterId = r.u16();
        p.depth = r.u16();
        p.matrix = r.matrix();
        // The colour transform is optional and read only when bytes remain.
        if (!r.atEnd())
            p.colorTransform = r.colorTransform(false);
        return p;
    }
    case TagCode::RemoveObject: {
        RemoveObject o;
        o.characterId = r.u16();
        o.depth = r.u16();
        return o;
    }
    case TagCode::DefineBits: {
        DefineBits b;
        b.id = r.u16();
        b.jpegData = r.restVector();
        return b;
    }
    case TagCode::DefineButton: {
        DefineButton b;
        b.id = r.u16();
        b.records = readButtonRecords(r, false);
        b.actions = r.restVector();
        return b;
    }
    case TagCode::JpegTables:
        return JpegTables{r.restVector()};
    case TagCode::SetBackgroundColor:
        return SetBackgroundColor{r.rgb()};
    case TagCode::DefineFont:
        return readDefineFont(r);
    case TagCode::DefineText:
        return readDefineText(r, 1);
    case TagCode::DefineText2:
        return readDefineText(r, 2);
    case TagCode::DoAction:
        return DoAction{r.restVector()};
    case TagCode::DefineFontInfo:
        return readDefineFontInfo(r, 1);
    case TagCode::DefineFontInfo2:
        return readDefineFontInfo(r, 2);
    case TagCode::DefineSound: {
        DefineSound s;
        s.id = r.u16();
        std::uint8_t f = r.u8();
        // Format in the top four bits, then a two-bit rate, then the 16-bit and stereo bits.
        s.format = f >> 4;
        s.rate = (f >> 2) & 3;
        s.is16Bit = f & 2;
        s.stereo = f & 1;
        s.sampleCount = r.u32();
        s.data = r.restVector();
        return s;
    }
    case TagCode::StartSound: {
        StartSound s;
        s.soundId = r.u16();
        s.info = readSoundInfo(r);
        return s;
    }
    case TagCode::DefineButtonSound: {
        DefineButtonSound s;
        s.buttonId = r.u16();
        // Up to four sound entries, stopping early when fewer than 2 bytes remain. A sound id of 0
        // carries no SoundInfo.
        for (int i = 0; i < 4 && r.remaining() >= 2; ++i) {
            ButtonSound b;
            b.soundId = r.u16();
            if (b.soundId != 0)
                b.info = readSoundInfo(r);
            s.sounds.push_back(b);
        }
        return s;
    }
    case TagCode::SoundStreamHead:
    case TagCode::SoundStreamHead2: {
        SoundStreamHead h;
        h.version = code == static_cast<std::uint16_t>(TagCode::SoundStreamHead) ? 1 : 2;
        std::uint8_t a = r.u8();
        std::uint8_t b = r.u8();
        h.playbackRate = (a >> 2) & 3;
        h.playback16Bit = a & 2;
        h.playbackStereo = a & 1;
        h.compression = b >> 4;
        h.streamRate = (b >> 2) & 3;
        h.stream16Bit = b & 2;
        h.streamStereo = b & 1;
        h.sampleCount = r.u16();
        // The latency seek field is read only for compression 2, and only when two bytes remain.
        if (h.compression == 2 && r.remaining() >= 2)
            h.latencySeek = r.s16();
        return h;
    }
    case TagCode::SoundStreamBlock:
        return SoundStreamBlock{r.restVector()};
    case TagCode::DefineBitsLossless:
    case TagCode::DefineBitsLossless2: {
        DefineBitsLossless b;
        b.version = code == static_cast<std::uint16_t>(TagCode::DefineBitsLossless) ? 1 : 2;
        b.id = r.u16();
        b.format = r.u8();
        // Only formats 3, 4 and 5 are accepted.
        if (b.format < 3 || b.format > 5)
            r.fail("unknown lossless bitmap format " + std::to_string(b.format));
        b.width = r.u16();
        b.height = r.u16();
        // A colour table size byte follows only for the colour-mapped format.
        if (b.format == DefineBitsLossless::ColorMapped8)
            b.colorTableSize = r.u8();
        b.zlibData = r.restVector();
        return b;
    }
    case TagCode::DefineBitsJpeg2: {
        DefineBitsJpeg2 b;
        b.id = r.u16();
        b.imageData = r.restVector();
        return b;
    }
    case TagCode::DefineBitsJpeg3: {
        DefineBitsJpeg3 b;
        b.id = r.u16();
        // A u32 gives the image data length, and the rest of the body is alpha data.
        std::uint32_t n = r.u32();
        b.imageData = r.byteVector(n);
        b.alphaData = r.restVector();
        return b;
    }
    case TagCode::DefineButtonCxform: {
        DefineButtonCxform c;
        c.buttonId = r.u16();
        while (!r.atEnd())
            c.colorTransforms.push_back(r.colorTransform(false));
        return c;
    }
    case TagCode::Protect:
        return Protect{r.restVector()};
    case TagCode::PlaceObject2:
        return readPlaceObject2(r, 2);
    case TagCode::PlaceObject3:
        return readPlaceObject2(r, 3);
    case TagCode::RemoveObject2:
        return RemoveObject2{r.u16()};
    case TagCode::DefineButton2:
        return readDefineButton2(r);
    case TagCode::DefineEditText:
        return readDefineEditText(r);
    case TagCode::DefineSprite: {
        DefineSprite s;
        s.id = r.u16();
        s.frameCount = r.u16();
        // The nesting limit is checked before recursing. The nested timeline is parsed with its
        // absolute offset, depth + 1 and the same warnings list, and its error is thrown for the
        // outer parseTag to return.
        if (ctx.spriteDepth >= kMaxSpriteNesting)
            r.fail("sprites nested too deeply");
        TagContext inner = ctx;
        inner.offset = r.absPos();
        inner.spriteDepth = ctx.spriteDepth + 1;
        auto tags = parseTags(r.rest(), inner, warnings);
        if (!tags)
            throw tags.error();
        s.tags = std::move(*tags);
        return s;
    }
    case TagCode::FrameLabel: {
        FrameLabel l;
        l.name = r.string();
        // The anchor byte is read only from SWF 6 on, and only when present; only the value 1 sets
        // namedAnchor.
        if (ctx.version >= 6 && !r.atEnd())
            l.namedAnchor = r.u8() == 1;
        return l;
    }
    case TagCode::DefineMorphShape:
        return readDefineMorphShape(r, 1);
    case TagCode::DefineMorphShape2:
        return readDefineMorphShape(r, 2);
    case TagCode::DefineFont2:
        return readDefineFont2(r, 2);
    case TagCode::DefineFont3:
        return readDefineFont2(r, 3);
    case TagCode::ExportAssets:
        return ExportAssets{readAssets(r)};
    case TagCode::ImportAssets:
    case TagCode::ImportAssets2: {
        ImportAssets a;
        a.version = code == static_cast<std::uint16_t>(TagCode::ImportAssets) ? 1 : 2;
        a.url = r.string();
        // ImportAssets2 has two extra bytes after the URL, skipped here; writeBody writes 1 and 0
        // there.
        if (a.version >= 2)
            r.skip(2);
        a.assets = readAssets(r);
        return a;
    }
    case TagCode::EnableDebugger:
        return EnableDebugger{1, r.restVector()};
    case TagCode::EnableDebugger2:
        return EnableDebugger{2, r.restVector()};
    case TagCode::DoInitAction: {
        DoInitAction a;
        a.spriteId = r.u16();
        a.actions = r.restVector();
        return a;
    }
    case TagCode::DefineVideoStream: {
        DefineVideoStream v;
        v.id = r.u16();
        v.numFrames = r.u16();
        v.width = r.u16();
        v.height = r.u16();
        std::uint8_t f = r.u8();
        // Deblocking occupies bits 1–3 and smoothing bit 0.
        v.deblocking = (f >> 1) & 7;
        v.smoothing = f & 1;
        v.codecId = r.u8();
        return v;
    }
    case TagCode::VideoFrame: {
        VideoFrame v;
        v.streamId = r.u16();
        v.frameNum = r.u16();
        v.data = r.restVector();
        return v;
    }
    case TagCode::ScriptLimits: {
        ScriptLimits s;
        s.maxRecursionDepth = r.u16();
        s.scriptTimeoutSeconds = r.u16();
        return s;
    }
    case TagCode::SetTabIndex: {
        SetTabIndex s;
        s.depth = r.u16();
        s.tabIndex = r.u16();
        return s;
    }
    case TagCode::FileAttributes:
        return FileAttributes{r.u32()};
    case TagCode::DefineFontAlignZones: {
        DefineFontAlignZones z;
        z.fontId = r.u16();
        z.csmTableHint = r.u8() >> 6;
        while (!r.atEnd()) {
            AlignZone zone;
            std::size_t n = r.u8();
            // n pairs of u16 values plus the mask byte that follows them.
            r.need(n * 4 + 1, "alignment zone");
            zone.data.resize(n);
            for (auto &d : zone.data) {
                d.first = r.u16();
                d.second = r.u16();
            }
            std::uint8_t mask = r.u8();
            zone.maskY = mask & 0x02;
            zone.maskX = mask & 0x01;
            z.zones.push_back(std::move(zone));
        }
        return z;
    }
    case TagCode::CsmTextSettings: {
        CsmTextSettings c;
        c.textId = r.u16();
        std::uint8_t f = r.u8();
        c.useFlashType = f >> 6;
        c.gridFit = (f >> 3) & 7;
        c.thickness = r.f32();
        c.sharpness = r.f32();
        // A trailing byte is read and dropped; writeBody writes 0 there.
        if (!r.atEnd())
            r.u8();
        return c;
    }
    case TagCode::Metadata:
        return Metadata{r.string()};
    case TagCode::DefineScalingGrid: {
        DefineScalingGrid g;
        g.characterId = r.u16();
        g.splitter = r.rect();
        return g;
    }
    }
    // Unlisted codes keep their raw bytes so that they can be written back unchanged.
    return UnknownTag{code, r.restVector()};
}

} // namespace

// Bitmap and sound tags listed here get the 6-byte header even when the body would fit a short
// one.
bool detail::prefersLongHeader(std::uint16_t code) {
    switch (static_cast<TagCode>(code)) {
    case TagCode::DefineBits:
    case TagCode::JpegTables:
    case TagCode::DefineBitsJpeg2:
    case TagCode::DefineBitsJpeg3:
    case TagCode::DefineBitsLossless:
    case TagCode::DefineBitsLossless2:
    case TagCode::DefineSound:
    case TagCode::SoundStreamBlock:
        return true;
    default:
        return false;
    }
}

ParseResult<Tag> parseTag(std::uint16_t code, std::span<const std::uint8_t> body, const TagContext &context,
                          std::vector<ParseError> *warnings) {
    Reader r(body, context.offset, context.version, context.codePage);
    // ReadError, a ParseError thrown from a nested sprite, and bad_alloc all become a ParseError
    // result. Running out of memory is reported at the body offset.
    try {
        return readTag(code, r, context, warnings);
    } catch (const ReadError &e) {
        return ParseError{e.what, code, e.offset};
    } catch (const ParseError &e) {
        return e;
    } catch (const std::bad_alloc &) {
        return ParseError{"out of memory", code, context.offset};
    }
}

std::uint16_t tagCode(const Tag &tag) {
    auto c = [](TagCode t) { return static_cast<std::uint16_t>(t); };
    return std::visit(
        Overloaded{
            [&](const End &) { return c(TagCode::End); },
            [&](const ShowFrame &) { return c(TagCode::ShowFrame); },
            [&](const DefineShape &s) {
                // Index 0 repeats DefineShape so that the version indexes the array directly.
                // Versions out of range clamp: 0 gives DefineShape and 7 gives DefineShape4.
                static constexpr TagCode codes[] = {TagCode::DefineShape, TagCode::DefineShape,
                                                    TagCode::DefineShape2, TagCode::DefineShape3,
                                                    TagCode::DefineShape4};
                return c(codes[std::clamp<int>(s.version, 1, 4)]);
            },
            [&](const PlaceObject &) { return c(TagCode::PlaceObject); },
            [&](const RemoveObject &) { return c(TagCode::RemoveObject); },
            [&](const DefineBits &) { return c(TagCode::DefineBits); },
            [&](const DefineButton &) { return c(TagCode::DefineButton); },
            [&](const JpegTables &) { return c(TagCode::JpegTables); },
            [&](const SetBackgroundColor &) { return c(TagCode::SetBackgroundColor); },
            [&](const DefineFont &) { return c(TagCode::DefineFont); },
            [&](const DefineText &t) {
                return c(t.version >= 2 ? TagCode::DefineText2 : TagCode::DefineText);
            },
            [&](const DoAction &) { return c(TagCode::DoAction); },
            [&](const DefineFontInfo &f) {
                return c(f.version >= 2 ? TagCode::DefineFontInfo2 : TagCode::DefineFontInfo);
            },
            [&](const DefineSound &) { return c(TagCode::DefineSound); },
            [&](const StartSound &) { return c(TagCode::StartSound); },
            [&](const DefineButtonSound &) { return c(TagCode::DefineButtonSound); },
            [&](const SoundStreamHead &h) {
                return c(h.version >= 2 ? TagCode::SoundStreamHead2 : TagCode::SoundStreamHead);
            },
            [&](const SoundStreamBlock &) { return c(TagCode::SoundStreamBlock); },
            [&](const DefineBitsLossless &b) {
                return c(b.version >= 2 ? TagCode::DefineBitsLossless2 : TagCode::DefineBitsLossless);
            },
            [&](const DefineBitsJpeg2 &) { return c(TagCode::DefineBitsJpeg2); },
            [&](const DefineButtonCxform &) { return c(TagCode::DefineButtonCxform); },
            [&](const Protect &) { return c(TagCode::Protect); },
            [&](const PlaceObject2 &p) {
                return c(p.version >= 3 ? TagCode::PlaceObject3 : TagCode::PlaceObject2);
            },
            [&](const RemoveObject2 &) { return c(TagCode::RemoveObject2); },
            [&](const DefineButton2 &) { return c(TagCode::DefineButton2); },
            [&](const DefineBitsJpeg3 &) { return c(TagCode::DefineBitsJpeg3); },
            [&](const DefineEditText &) { return c(TagCode::DefineEditText); },
            [&](const DefineSprite &) { return c(TagCode::DefineSprite); },
            [&](const FrameLabel &) { return c(TagCode::FrameLabel); },
            [&](const DefineMorphShape &m) {
                return c(m.version >= 2 ? TagCode::DefineMorphShape2 : TagCode::DefineMorphShape);
            },
            [&](const DefineFont2 &f) {
                return c(f.version >= 3 ? TagCode::DefineFont3 : TagCode::DefineFont2);
            },
            [&](const ExportAssets &) { return c(TagCode::ExportAssets); },
            [&](const ImportAssets &a) {
                return c(a.version >= 2 ? TagCode::ImportAssets2 : TagCode::ImportAssets);
            },
            [&](const EnableDebugger &d) {
                return c(d.version >= 2 ? TagCode::EnableDebugger2 : TagCode::EnableDebugger);
            },
            [&](const DoInitAction &) { return c(TagCode::DoInitAction); },
            [&](const DefineVideoStream &) { return c(TagCode::DefineVideoStream); },
            [&](const VideoFrame &) { return c(TagCode::VideoFrame); },
            [&](const ScriptLimits &) { return c(TagCode::ScriptLimits); },
            [&](const SetTabIndex &) { return c(TagCode::SetTabIndex); },
            [&](const FileAttributes &) { return c(TagCode::FileAttributes); },
            [&](const DefineFontAlignZones &) { return c(TagCode::DefineFontAlignZones); },
            [&](const CsmTextSettings &) { return c(TagCode::CsmTextSettings); },
            [&](const Metadata &) { return c(TagCode::Metadata); },
            [&](const DefineScalingGrid &) { return c(TagCode::DefineScalingGrid); },
            [&](const UnknownTag &u) { return u.code; },
            [&](const MalformedTag &m) { return m.code; },
        },
        tag);
}

namespace {

void writeBody(Writer &w, const Tag &tag) {
    std::visit(Overloaded{
                   [&](const End &) {},
                   [&](const ShowFrame &) {},
                   [&](const DefineShape &s) { writeDefineShape(w, s); },
                   [&](const PlaceObject &p) {
                       w.u16(p.characterId);
                       w.u16(p.depth);
                       w.matrix(p.matrix);
                       if (p.colorTransform)
                           w.colorTransform(*p.colorTransform, false);
                   },
                   [&](const RemoveObject &o) {
                       w.u16(o.characterId);
                       w.u16(o.depth);
                   },
                   [&](const DefineBits &b) {
                       w.u16(b.id);
                       w.bytes(b.jpegData);
                   },
                   [&](const DefineButton &b) {
                       w.u16(b.id);
                       writeButtonRecords(w, b.records, false);
                       w.bytes(b.actions);
                   },
                   [&](const JpegTables &t) { w.bytes(t.data); },
                   [&](const SetBackgroundColor &s) { w.rgb(s.color); },
                   [&](const DefineFont &f) { writeDefineFont(w, f); },
                   [&](const DefineText &t) { writeDefineText(w, t); },
                   [&](const DoAction &a) { w.bytes(a.actions); },
                   [&](const DefineFontInfo &f) { writeDefineFontInfo(w, f); },
                   [&](const DefineSound &s) {
                       w.u16(s.id);
                       // The rate is masked to its two bits, and the layout matches the
                       // DefineSound case in readTag.
                       w.u8(static_cast<std::uint8_t>((s.format << 4) | ((s.rate & 3) << 2) |
                                                      (s.is16Bit ? 2 : 0) | (s.stereo ? 1 : 0)));
                       w.u32(s.sampleCount);
                       w.bytes(s.data);
                   },
                   [&](const StartSound &s) {
                       w.u16(s.soundId);
                       writeSoundInfo(w, s.info);
                   },
                   [&](const DefineButtonSound &s) {
                       w.u16(s.buttonId);
                       // At most four entries are written, with SoundInfo only after a nonzero
                       // sound id, as the reader expects.
                       for (std::size_t i = 0; i < s.sounds.size() && i < 4; ++i) {
                           w.u16(s.sounds[i].soundId);
                           if (s.sounds[i].soundId != 0)
                               writeSoundInfo(w, s.sounds[i].info);
                       }
                   },
                   [&](const SoundStreamHead &h) {
                       w.u8(static_cast<std::uint8_t>(((h.playbackRate & 3) << 2) |
                                                      (h.playback16Bit ? 2 : 0) |
                                                      (h.playbackStereo ? 1 : 0)));
                       w.u8(static_cast<std::uint8_t>((h.compression << 4) | ((h.streamRate & 3) << 2) |
                                                      (h.stream16Bit ? 2 : 0) | (h.streamStereo ? 1 : 0)));
                       w.u16(h.sampleCount);
                       // The latency seek is written only with compression 2, and only when set.
                       if (h.compression == 2 && h.latencySeek)
                           w.s16(*h.latencySeek);
                   },
                   [&](const SoundStreamBlock &b) { w.bytes(b.data); },
                   [&](const DefineBitsLossless &b) {
                       w.u16(b.id);
                       w.u8(b.format);
                       w.u16(b.width);
                       w.u16(b.height);
                       if (b.format == DefineBitsLossless::ColorMapped8)
                           w.u8(b.colorTableSize);
                       w.bytes(b.zlibData);
                   },
                   [&](const DefineBitsJpeg2 &b) {
                       w.u16(b.id);
                       w.bytes(b.imageData);
                   },
                   [&](const DefineButtonCxform &c) {
                       w.u16(c.buttonId);
                       for (const auto &t : c.colorTransforms)
                           w.colorTransform(t, false);
                   },
                   [&](const Protect &p) { w.bytes(p.data); },
                   [&](const PlaceObject2 &p) { writePlaceObject2(w, p); },
                   [&](const RemoveObject2 &o) { w.u16(o.depth); },
                   [&](const DefineButton2 &b) { writeDefineButton2(w, b); },
                   [&](const DefineBitsJpeg3 &b) {
                       w.u16(b.id);
                       // The image length comes first so that the reader can split the image from
                       // the alpha data.
                       w.u32(static_cast<std::uint32_t>(b.imageData.size()));
                       w.bytes(b.imageData);
                       w.bytes(b.alphaData);
                   },
                   [&](const DefineEditText &e) { writeDefineEditText(w, e); },
                   [&](const DefineSprite &s) {
                       w.u16(s.id);
                       w.u16(s.frameCount);
                       // Each nested tag is written with the sprite's version and code page and
                       // framed by appendTag. Only the tags in the list are written; nothing
                       // follows them.
                       for (const auto &t : s.tags) {
                           auto body = writeTagBody(t, w.version(), w.codePage());
                           std::uint16_t code = tagCode(t);
                           appendTag(w.buffer(), code, body, prefersLongHeader(code));
                       }
                   },
                   [&](const FrameLabel &l) {
                       w.string(l.name);
                       if (l.namedAnchor)
                           w.u8(1);
                   },
                   [&](const DefineMorphShape &m) { writeDefineMorphShape(w, m); },
                   [&](const DefineFont2 &f) { writeDefineFont2(w, f); },
                   [&](const ExportAssets &a) { writeAssets(w, a.assets); },
                   [&](const ImportAssets &a) {
                       w.string(a.url);
                       if (a.version >= 2) {
                           // The two bytes that readTag skips for ImportAssets2.
                           w.u8(1);
                           w.u8(0);
                       }
                       writeAssets(w, a.assets);
                   },
                   [&](const EnableDebugger &d) { w.bytes(d.data); },
                   [&](const DoInitAction &a) {
                       w.u16(a.spriteId);
                       w.bytes(a.actions);
                   },
                   [&](const DefineVideoStream &v) {
                       w.u16(v.id);
                       w.u16(v.numFrames);
                       w.u16(v.width);
                       w.u16(v.height);
                       w.u8(static_cast<std::uint8_t>(((v.deblocking & 7) << 1) | (v.smoothing ? 1 : 0)));
                       w.u8(v.codecId);
                   },
                   [&](const VideoFrame &v) {
                       w.u16(v.streamId);
                       w.u16(v.frameNum);
                       w.bytes(v.data);
                   },
                   [&](const ScriptLimits &s) {
                       w.u16(s.maxRecursionDepth);
                       w.u16(s.scriptTimeoutSeconds);
                   },
                   [&](const SetTabIndex &s) {
                       w.u16(s.depth);
                       w.u16(s.tabIndex);
                   },
                   [&](const FileAttributes &f) { w.u32(f.flags); },
                   [&](const DefineFontAlignZones &z) {
                       w.u16(z.fontId);
                       w.u8(static_cast<std::uint8_t>((z.csmTableHint & 3) << 6));
                       for (const auto &zone : z.zones) {
                           std::size_t n = std::min<std::size_t>(zone.data.size(), 255);
                           w.u8(static_cast<std::uint8_t>(n));
                           for (std::size_t i = 0; i < n; ++i) {
                               w.u16(zone.data[i].first);
                               w.u16(zone.data[i].second);
                           }
                           w.u8(static_cast<std::uint8_t>((zone.maskY ? 2 : 0) | (zone.maskX ? 1 : 0)));
                       }
                   },
                   [&](const CsmTextSettings &c) {
                       w.u16(c.textId);
                       w.u8(static_cast<std::uint8_t>(((c.useFlashType & 3) << 6) | ((c.gridFit & 7) << 3)));
                       w.f32(c.thickness);
                       w.f32(c.sharpness);
                       // The trailing byte that readTag reads and drops.
                       w.u8(0);
                   },
                   [&](const Metadata &m) { w.string(m.xml); },
                   [&](const DefineScalingGrid &g) {
                       w.u16(g.characterId);
                       w.rect(g.splitter);
                   },
                   [&](const UnknownTag &u) { w.bytes(u.data); },
                   [&](const MalformedTag &m) { w.bytes(m.data); },
               },
               tag);
}

} // namespace

std::vector<std::uint8_t> writeTagBody(const Tag &tag, int version, const CodePage &codePage) {
    // The Writer takes the version and code page that string fields are encoded with.
    Writer w(version, &codePage);
    writeBody(w, tag);
    return w.take();
}

void appendTag(std::vector<std::uint8_t> &out, std::uint16_t code, std::span<const std::uint8_t> body,
               bool longForm) {
    std::size_t len = body.size();
    // 0x3F in the low six bits marks the long form, so a 63-byte body needs it too. The long form
    // adds a little-endian u32 length: code 12 with 100 bytes gives 3F 03 64 00 00 00.
    if (len >= 0x3F || longForm) {
        std::uint16_t h = static_cast<std::uint16_t>((code << 6) | 0x3F);
        out.push_back(static_cast<std::uint8_t>(h));
        out.push_back(static_cast<std::uint8_t>(h >> 8));
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(len >> (8 * i)));
    } else {
        // The code goes above the 6-bit length: code 12 with a 5-byte body gives 0x0305, written
        // as 05 03.
        std::uint16_t h = static_cast<std::uint16_t>((code << 6) | len);
        out.push_back(static_cast<std::uint8_t>(h));
        out.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<std::uint8_t> writeTag(const Tag &tag, int version, const CodePage &codePage) {
    std::vector<std::uint8_t> out;
    std::uint16_t code = tagCode(tag);
    appendTag(out, code, writeTagBody(tag, version, codePage), prefersLongHeader(code));
    return out;
}

ParseResult<std::vector<Tag>> parseTags(std::span<const std::uint8_t> data, const TagContext &context,
                                        std::vector<ParseError> *warnings) {
    Reader r(data, context.offset, context.version, context.codePage);
    std::vector<Tag> tags;
    {
        // Count the tag headers first so the list is allocated once.
        std::size_t n = 0, pos = 0;
        // The pre-pass walks headers only. It stops after a header with code 0, a truncated long
        // header or a length that overruns, and that last header is still counted.
        while (pos + 2 <= data.size()) {
            std::size_t h = data[pos] | (data[pos + 1] << 8);
            std::size_t len = h & 0x3F;
            pos += 2;
            if (len == 0x3F) {
                if (pos + 4 > data.size())
                    break;
                len = static_cast<std::size_t>(data[pos]) | (static_cast<std::size_t>(data[pos + 1]) << 8) |
                      (static_cast<std::size_t>(data[pos + 2]) << 16) |
                      (static_cast<std::size_t>(data[pos + 3]) << 24);
                pos += 4;
            }
            ++n;
            if ((h >> 6) == 0 || len > data.size() - pos)
                break;
            pos += len;
        }
        // The reservation is capped at the tag limit plus one, so a huge count in the data does
        // not allocate beyond that.
        tags.reserve(std::min(n, kMaxTagsPerTimeline + 1));
    }
    // Warnings are dropped when no list is given.
    auto warn = [&](std::string what, int code, std::size_t offset) {
        if (warnings)
            warnings->push_back(ParseError{std::move(what), code, offset});
    };
    for (;;) {
        // Data that ends without an End tag only warns, even in strict mode, and the tags read so
        // far are returned.
        if (r.atEnd()) {
            warn("missing End tag", kNoTag, r.absPos());
            break;
        }
        std::size_t start = r.absPos();
        // Past the tag limit, strict mode fails and lenient mode warns and keeps what it has.
        if (tags.size() >= kMaxTagsPerTimeline) {
            const std::string what =
                "more than " + std::to_string(kMaxTagsPerTimeline) + " tags in one timeline";
            if (!context.lenient)
                return ParseError{what, kNoTag, start};
            warn(what + "; the rest is ignored", kNoTag, start);
            break;
        }
        if (r.remaining() < 2) {
            if (!context.lenient)
                return ParseError{"truncated tag header", kNoTag, start};
            warn("truncated tag header", kNoTag, start);
            break;
        }
        std::uint16_t h = r.u16();
        std::uint16_t code = h >> 6;
        std::size_t len = h & 0x3F;
        if (len == 0x3F) {
            if (r.remaining() < 4) {
                if (!context.lenient)
                    return ParseError{"truncated long tag header", code, start};
                warn("truncated long tag header", code, start);
                break;
            }
            len = r.u32();
        }
        // A length past the data only warns, in both modes, and is clamped, so the last tag gets
        // whatever bytes remain.
        if (len > r.remaining()) {
            warn("tag length overruns the data", code, start);
            len = r.remaining();
        }
        std::size_t bodyPos = r.absPos();
        auto body = r.bytes(len);
        TagContext inner = context;
        // The body's absolute position becomes the inner offset, so errors from nested readers
        // point into the whole data.
        inner.offset = bodyPos;
        auto tag = parseTag(code, body, inner, warnings);
        if (!tag) {
            if (!context.lenient)
                return tag.error();
            warn(tag.error().what, code, tag.error().offset);
            // In lenient mode a tag that fails to parse is kept as raw bytes with its error, and
            // writeBody writes those bytes back unchanged.
            tags.push_back(MalformedTag{code, {body.begin(), body.end()}, tag.error()});
        } else {
            tags.push_back(std::move(*tag));
        }
        // The End tag is stored before the loop stops, and any bytes after it are ignored.
        if (code == 0)
            break;
    }
    return tags;
}

} // namespace swf::format
