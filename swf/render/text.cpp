// Fonts, static text and text fields: glyph outlines of embedded fonts, device fonts mapped to
// Debian's faces, the player's HTML subset, and field layout (padding, margins, indent, leading,
// alignment, word wrap).
#include "swf/format/strings.h"
#include "swf/render/detail.h"

#include <QFontMetricsF>
#include <QPainter>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

namespace swf::render::detail {

using namespace swf::format;

// ---------------------------------------------------------------- device fonts

namespace {

bool contains(const std::string &s, const char *what) {
    return s.find(what) != std::string::npos;
}

} // namespace

// Maps a font name from the movie to an ordered list of families, which Qt falls back through
// character by character, so a Latin face is followed by a CJK face or the reverse. Exact generic
// and common names are tested first, then substrings, then any byte at or above 0x80 selects the
// song list. Unmatched names keep the sans list. For example "Courier New Bold" misses the exact
// "courier new" test, then matches the substring "courier" and gets the mono list.
QFont deviceFont(const std::string &name, bool bold, bool italic) {
    static const QStringList kSong{"AR PL UMing CN", "DejaVu Serif"};
    static const QStringList kHei{"WenQuanYi Micro Hei", "DejaVu Sans"};
    static const QStringList kSans{"DejaVu Sans", "WenQuanYi Micro Hei"};
    static const QStringList kSerif{"DejaVu Serif", "AR PL UMing CN"};
    static const QStringList kMono{"DejaVu Sans Mono", "WenQuanYi Micro Hei Mono"};
    // Times New Roman, Arial and Courier New, which movies name most, have faces of the same
    // metrics in Liberation: text measures as the player measured it.
    static const QStringList kTimes{"Liberation Serif", "DejaVu Serif", "AR PL UMing CN"};
    static const QStringList kArial{"Liberation Sans", "DejaVu Sans", "WenQuanYi Micro Hei"};
    static const QStringList kCourier{"Liberation Mono", "DejaVu Sans Mono", "WenQuanYi Micro Hei Mono"};
    // Latin names are tested on this lowered copy, while the CJK substrings are tested on the raw
    // UTF-8 name, as byte sequences.
    const std::string n = format::asciiLower(name);
    QStringList families = kSans;
    if (n == "_sans" || n == "_ゴシック")
        families = kSans;
    else if (n == "_serif" || n == "_明朝")
        families = kSerif;
    else if (n == "times new roman" || n == "times")
        families = kTimes;
    else if (n == "arial" || n == "helvetica")
        families = kArial;
    else if (n == "courier new" || n == "courier")
        families = kCourier;
    else if (n == "_typewriter" || n == "_等幅" || contains(n, "courier") || contains(n, "mono"))
        families = kMono;
    else if (contains(name, "黑") || contains(name, "雅黑") || contains(n, "simhei") ||
             contains(n, "yahei") || contains(n, "heiti"))
        families = kHei;
    else if (contains(name, "宋") || contains(name, "明") || contains(name, "楷") || contains(name, "仿") ||
             contains(n, "simsun") || contains(n, "song") || contains(n, "ming") || contains(n, "kai") ||
             contains(n, "fangsong"))
        families = kSong;
    else if (std::any_of(name.begin(), name.end(), [](char c) { return (unsigned char)c >= 0x80; }))
        families = kSong; // other Chinese face names
    else if (contains(n, "times") || contains(n, "georgia") || contains(n, "serif"))
        families = contains(n, "sans") ? kSans : kSerif;
    // Kerning is off and hinting is not preferred, so Qt's own shaping does not shift spacing.
    // Layout advances are taken per character through deviceAdvance instead.
    QFont font;
    font.setFamilies(families);
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// ---------------------------------------------------------------- HTML subset

namespace {

// Formatting shared by a run of characters. The size is in twips, so the default 240 is 12 pixels.
// Runs merge only when every field here is equal.
struct Style {
    std::string face;
    double size = 240; // twips
    QColor color = Qt::black;
    bool bold = false, italic = false, underline = false;
};

struct Span {
    QString text;
    Style style;
};

// The align codes are those parseAlign returns. Margins, indent, leading and blockIndent are in
// twips.
struct Paragraph {
    int align = 0; // 0 left, 1 right, 2 center, 3 justify
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0, blockIndent = 0;
    std::vector<Span> spans;
};

// Field-wide paragraph settings. They seed every new paragraph, and closing tags restore the
// alignment to them. There is no block indent here; it comes only from markup.
struct ParaDefaults {
    int align = 0;
    double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
};

// Replaces named and numeric character references. Anything unrecognised, unterminated, or whose
// ';' lies more than 10 characters away is copied literally, one '&' at a time, so the text after
// it is rescanned. E.g. "a&#x41;b" gives the name "#x41", read in base 16 as 65, so the result is
// "aAb"; "&foo;" stays as typed.
QString decodeEntities(const QString &s) {
    // With no '&' the input is returned as it is.
    if (!s.contains(u'&'))
        return s;
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'&') {
            out += s[i];
            continue;
        }
        qsizetype semi = s.indexOf(u';', i);
        // The 10-character reach stops a stray '&' from swallowing text up to a distant ';'.
        if (semi < 0 || semi - i > 10) {
            out += s[i];
            continue;
        }
        QString name = s.mid(i + 1, semi - i - 1);
        QString rep;
        if (name == "lt")
            rep = "<";
        else if (name == "gt")
            rep = ">";
        else if (name == "amp")
            rep = "&";
        else if (name == "quot")
            rep = "\"";
        else if (name == "apos")
            rep = "'";
        else if (name == "nbsp")
            rep = QString(QChar(0xA0));
        else if (name.startsWith('#')) {
            bool ok = false;
            uint code = name.startsWith("#x") || name.startsWith("#X") ? name.mid(2).toUInt(&ok, 16)
                                                                       : name.mid(1).toUInt(&ok, 10);
            // Code 0 and values past the Unicode range leave rep null, so the reference stays
            // literal.
            if (ok && code > 0 && code < 0x110000) {
                char32_t c = code;
                rep = QString::fromUcs4(&c, 1);
            }
        }
        // A null rep means no rule matched: only the '&' is emitted and scanning goes on from the
        // next character.
        if (rep.isNull()) {
            out += s[i];
            continue;
        }
        out += rep;
        // Jump to the ';'; the loop's increment then moves past it.
        i = semi;
    }
    return out;
}

// attr="value" pairs of a tag body (quotes ' or " or none).
std::map<QString, QString> attributes(const QString &body) {
    // Keys are lowercased and values entity-decoded. A key without '=' maps to an empty value, and
    // a repeated key keeps its last value. E.g. " face='x' size=12 flag" gives face=x, size=12 and
    // flag="".
    std::map<QString, QString> out;
    qsizetype i = 0;
    const qsizetype n = body.size();
    while (i < n) {
        while (i < n && body[i].isSpace())
            ++i;
        qsizetype start = i;
        while (i < n && !body[i].isSpace() && body[i] != u'=')
            ++i;
        QString key = body.mid(start, i - start).toLower();
        while (i < n && body[i].isSpace())
            ++i;
        QString value;
        if (i < n && body[i] == u'=') {
            ++i;
            while (i < n && body[i].isSpace())
                ++i;
            if (i < n && (body[i] == u'"' || body[i] == u'\'')) {
                QChar q = body[i++];
                // An unterminated quote takes the value to the end of the body.
                qsizetype e = body.indexOf(q, i);
                if (e < 0)
                    e = n;
                value = body.mid(i, e - i);
                // Steps past the closing quote; when none was found, i becomes n + 1 and the loop
                // ends.
                i = e + 1;
            } else {
                qsizetype s2 = i;
                while (i < n && !body[i].isSpace())
                    ++i;
                value = body.mid(s2, i - s2);
            }
        }
        // An empty key, as for a lone "=v", is dropped.
        if (!key.isEmpty())
            out[key] = decodeEntities(value);
    }
    return out;
}

// Accepts "#rrggbb", "0xrrggbb" or bare hex. Only the low 24 bits count, and alpha comes from the
// fallback, so markup colours keep the field's transparency. E.g. "#FF8000" is read as 0xFF8000
// and gives (255, 128, 0). Input that does not parse returns the fallback.
QColor parseColor(const QString &s, QColor fallback) {
    QString h = s.trimmed();
    if (h.startsWith('#'))
        h = h.mid(1);
    else if (h.startsWith("0x", Qt::CaseInsensitive))
        h = h.mid(2);
    bool ok = false;
    uint v = h.toUInt(&ok, 16);
    if (!ok)
        return fallback;
    return QColor(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255), fallback.alpha());
}

// Case-insensitive. Anything that is not right, center or justify, including "left" and empty,
// gives 0, which is left.
int parseAlign(const QString &a) {
    QString s = a.toLower();
    if (s == "right")
        return 1;
    if (s == "center")
        return 2;
    if (s == "justify")
        return 3;
    return 0;
}

// Collects paragraphs while text and markup are read. The constructor opens the first paragraph,
// so paragraphs.back() is always valid. Each new paragraph copies the current alignment and
// combines the field defaults with the open textformat values, so a <br> inside a textformat keeps
// its margins.
class Builder {
public:
    explicit Builder(const ParaDefaults &d) : m_defaults(d) { newParagraph(); }
    std::vector<Paragraph> paragraphs;

    void newParagraph() {
        Paragraph p;
        p.align = m_align;
        // Margins add to the field's, while indent and leading replace the field's only when the
        // markup gave them.
        p.leftMargin = m_defaults.leftMargin + m_tf.leftMargin;
        p.rightMargin = m_defaults.rightMargin + m_tf.rightMargin;
        p.indent = m_tf.hasIndent ? m_tf.indent : m_defaults.indent;
        p.leading = m_tf.hasLeading ? m_tf.leading : m_defaults.leading;
        p.blockIndent = m_tf.blockIndent;
        paragraphs.push_back(std::move(p));
    }
    // Empty text never makes a span, so a paragraph with no spans has no characters. Text in the
    // same style as the previous span is appended to it, which keeps spans few.
    void text(const QString &t, const Style &style) {
        if (t.isEmpty())
            return;
        auto &spans = paragraphs.back().spans;
        if (!spans.empty() && sameStyle(spans.back().style, style))
            spans.back().text += t;
        else
            spans.push_back({t, style});
    }
    // A line break: a new paragraph with the same attributes.
    void lineBreak() { newParagraph(); }
    // Sets both the current paragraph and every paragraph after it until restoreAlign.
    void setAlign(int a) {
        m_align = a;
        paragraphs.back().align = a;
    }
    // Only later paragraphs are affected; the current one keeps the alignment it has.
    void restoreAlign() { m_align = m_defaults.align; }
    // Values of the open <textformat>, in twips. hasIndent and hasLeading tell an explicit 0 from
    // an absent attribute. Nesting is not tracked: a closing tag resets every field at once.
    struct TextFormat {
        double leftMargin = 0, rightMargin = 0, indent = 0, leading = 0, blockIndent = 0;
        bool hasIndent = false, hasLeading = false;
    } m_tf;
    // Rewrites the current paragraph only while it has no text yet. Otherwise the new values take
    // effect from the next paragraph.
    void applyTextFormat() {
        Paragraph &p = paragraphs.back();
        if (p.spans.empty()) {
            p.leftMargin = m_defaults.leftMargin + m_tf.leftMargin;
            p.rightMargin = m_defaults.rightMargin + m_tf.rightMargin;
            p.indent = m_tf.hasIndent ? m_tf.indent : m_defaults.indent;
            p.leading = m_tf.hasLeading ? m_tf.leading : m_defaults.leading;
            p.blockIndent = m_tf.blockIndent;
        }
    }

private:
    static bool sameStyle(const Style &a, const Style &b) {
        return a.face == b.face && a.size == b.size && a.color == b.color && a.bold == b.bold &&
               a.italic == b.italic && a.underline == b.underline;
    }
    ParaDefaults m_defaults;
    // m_defaults is declared before m_align, so it is already initialised when read here.
    int m_align = m_defaults.align;
};

// CR, LF and CRLF each count as one break, so "a\r\nb\rc" gives the paragraphs a, b and c. The
// text before each break is flushed first so that it stays in the earlier paragraph.
void plainText(Builder &b, const QString &text, const Style &style) {
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            b.text(cur, style);
            cur.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            b.lineBreak();
        } else {
            cur += c;
        }
    }
    b.text(cur, style);
}

// Reads a tolerant HTML subset. Text between tags is decoded and added in the style at the top of
// the stack. Tag names are matched case-insensitively, and unknown tags are skipped. stack holds
// styles and tagStack the names of the open inline tags; stack is always one longer, because of
// the base style at index 0. A '<' with no matching '>' ends parsing, and the rest of the text is
// dropped.
std::vector<Paragraph> parseHtml(const QString &html, const Style &base, const ParaDefaults &d) {
    Builder b(d);
    std::vector<Style> stack{base};
    std::vector<QString> tagStack;
    bool inParagraph = false;
    bool anyParagraph = false;
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        if (html[i] != u'<') {
            qsizetype e = html.indexOf(u'<', i);
            if (e < 0)
                e = n;
            // Entities are decoded only after the split at '<', so "&lt;" becomes text and not a
            // tag. Raw line breaks in the text still start paragraphs.
            plainText(b, decodeEntities(html.mid(i, e - i)), stack.back());
            i = e;
            continue;
        }
        qsizetype e = html.indexOf(u'>', i);
        if (e < 0)
            break;
        QString body = html.mid(i + 1, e - i - 1).trimmed();
        i = e + 1;
        bool closing = body.startsWith('/');
        if (closing)
            body = body.mid(1);
        // A self-closing tag such as "<br/>" is read as the plain tag.
        if (body.endsWith('/'))
            body.chop(1);
        qsizetype sp = 0;
        while (sp < body.size() && !body[sp].isSpace())
            ++sp;
        const QString name = body.left(sp).toLower();
        const auto attrs = attributes(body.mid(sp));
        if (name == "br") {
            b.lineBreak();
            continue;
        }
        if (name == "p" || name == "li") {
            if (!closing) {
                // The first <p> reuses the empty starting paragraph. Every later <p> opens a new
                // one even when the previous paragraph is empty, so "<p></p><p>x</p>" gives two
                // paragraphs. Text before the first <p> also forces a new paragraph.
                if (anyParagraph || !b.paragraphs.back().spans.empty())
                    b.lineBreak();
                anyParagraph = true;
                inParagraph = true;
                // The alignment is set before the bullet is added, so it applies to this
                // paragraph.
                if (auto it = attrs.find("align"); it != attrs.end())
                    b.setAlign(parseAlign(it->second));
                if (name == "li")
                    b.text(QString::fromUtf8("\u2022 "), stack.back());
            } else {
                inParagraph = false;
                // Restores the alignment for later paragraphs only.
                b.restoreAlign();
            }
            continue;
        }
        if (name == "textformat") {
            if (!closing) {
                auto num = [&](const char *k, double &v, bool *has = nullptr) {
                    if (auto it = attrs.find(k); it != attrs.end()) {
                        // Values are in pixels, and 20 twips make a pixel. Text that does not
                        // parse becomes 0 but still counts as given.
                        v = it->second.toDouble() * 20;
                        if (has)
                            *has = true;
                    }
                };
                num("leftmargin", b.m_tf.leftMargin);
                num("rightmargin", b.m_tf.rightMargin);
                num("indent", b.m_tf.indent, &b.m_tf.hasIndent);
                num("leading", b.m_tf.leading, &b.m_tf.hasLeading);
                num("blockindent", b.m_tf.blockIndent);
                b.applyTextFormat();
            } else {
                // Drops every textformat value for later paragraphs; the current paragraph keeps
                // what it has.
                b.m_tf = {};
            }
            continue;
        }
        if (name == "b" || name == "i" || name == "u" || name == "font" || name == "a" || name == "span") {
            if (closing) {
                // Finds the innermost open tag of this name and pops it together with every tag
                // opened after it. Closers with no match are ignored. E.g. in "<b><i>x</b>y", </b>
                // closes both tags, so y is plain.
                for (qsizetype k = qsizetype(tagStack.size()) - 1; k >= 0; --k) {
                    if (tagStack[k] == name) {
                        tagStack.resize(k);
                        // stack[0] is the base style, hence k + 1.
                        stack.resize(k + 1);
                        break;
                    }
                }
                continue;
            }
            Style s = stack.back();
            if (name == "b")
                s.bold = true;
            else if (name == "i")
                s.italic = true;
            else if (name == "u")
                s.underline = true;
            else if (name == "font") {
                if (auto it = attrs.find("face"); it != attrs.end())
                    s.face = it->second.toStdString();
                // A size with a sign is relative to the current size, otherwise absolute, and both
                // are in pixels. The result is at least 20 twips. E.g. from 240, size="+2" gives
                // 280, and size="0" gives 20.
                if (auto it = attrs.find("size"); it != attrs.end()) {
                    QString v = it->second.trimmed();
                    bool ok = false;
                    double px = v.toDouble(&ok);
                    if (ok) {
                        if (v.startsWith('+') || v.startsWith('-'))
                            s.size = std::max(20.0, s.size + px * 20);
                        else
                            s.size = std::max(20.0, px * 20);
                    }
                }
                if (auto it = attrs.find("color"); it != attrs.end())
                    s.color = parseColor(it->second, s.color);
            }
            // <a> and <span> push an unchanged style, so their closers pop in step with the other
            // tags.
            tagStack.push_back(name);
            stack.push_back(s);
        }
        // Unknown tags are ignored.
    }
    (void)inParagraph;
    return std::move(b.paragraphs);
}

// ---------------------------------------------------------------- measuring

struct Measure {
    // Ascent and descent are in the field's units. For a device font, font's pixel size holds
    // twips and faces holds the installed families in fallback order. When embedded is set, the
    // movie's glyphs are used and the device members stay empty.
    double ascent = 0, descent = 0;
    QFont font;                  // device
    std::vector<QRawFont> faces; // device: one per family, in order
    const Font *embedded = nullptr;
    double size = 0;
};

// The first face of a device font that has the character: (face, glyph), face -1 for none.
std::pair<int, quint32> deviceGlyph(const Measure &m, const QString &ch) {
    // Glyph 0 is the missing glyph, so a face counts only when it maps the whole character (one or
    // two UTF-16 units) to a single non-zero glyph.
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        const QList<quint32> g = m.faces[f].glyphIndexesForString(ch);
        if (g.size() == 1 && g[0] != 0)
            return {int(f), g[0]};
    }
    return {-1, 0};
}

// The system text of the player's time hinted TrueType glyphs with the fonts' own instructions in
// both directions (the classic interpreter): a glyph advances by its hinted width in whole pixels,
// often a pixel more or less than its design width rounded, and its outline is fitted to the
// pixel grid. Qt's FreeType hints only vertically; this keeps a FreeType instance of its own with
// that interpreter, on faces rebuilt from the tables of the faces Qt draws with (so the glyph
// indexes are the same).
class HintedFaces {
public:
    // Created once on first use. Every public call takes m_mutex, so the FreeType objects and
    // caches are used by one thread at a time.
    static HintedFaces &instance() {
        static HintedFaces one;
        return one;
    }
    // ok is false when FreeType did not start, the face could not be rebuilt, the size or glyph
    // failed to load, the index is out of range, or the outline could not be read.
    struct Glyph {
        bool ok = false;
        int advance = 0;      // whole pixels
        QPainterPath outline; // pixels about the pen, y down
    };
    // Faces that agree in family, style name, weight and style share one FreeType face and one set
    // of cache entries.
    static QString keyOf(const QRawFont &raw) {
        return raw.familyName() + u'|' + raw.styleName() + u'|' + QString::number(raw.weight()) + u'|' +
               QString::number(int(raw.style()));
    }
    // A glyph at a size in 1/64 pixel; with outline false the outline is left empty.
    Glyph glyph(const QRawFont &raw, const QString &key, quint32 index, long size64, bool outline) {
        std::lock_guard lock(m_mutex);
        return glyphLocked(raw, key, index, size64, outline);
    }
    // The hinted glyph filled in a colour, anti-aliased, for its pen on a whole pixel.
    bool image(const QRawFont &raw, const QString &key, quint32 index, long size64, QRgb color,
               HintedGlyphImage &out) {
        std::lock_guard lock(m_mutex);
        // The colour is part of the key because the cached image is already filled in it.
        const auto cached = m_images.find({key, size64, index, color});
        if (cached != m_images.end()) {
            out = cached->second.second;
            return cached->second.first;
        }
        const Glyph g = glyphLocked(raw, key, index, size64, true);
        HintedGlyphImage made;
        if (g.ok && !g.outline.isEmpty()) {
            const QRectF bounds = g.outline.boundingRect();
            // The image covers the outline's bounds rounded outward, and offset places its
            // top-left corner relative to the pen. E.g. bounds (0.3, -7.6) to (5.2, 0.4) give x0
            // 0, y0 -8, x1 6 and y1 1: a 6 by 9 image at offset (0, -8).
            const int x0 = int(std::floor(bounds.left())), y0 = int(std::floor(bounds.top()));
            const int x1 = int(std::ceil(bounds.right())), y1 = int(std::ceil(bounds.bottom()));
            // An empty outline leaves a null image, which is still cached along with its ok flag.
            if (x1 > x0 && y1 > y0) {
                made.image = QImage(x1 - x0, y1 - y0, QImage::Format_ARGB32_Premultiplied);
                made.image.fill(Qt::transparent);
                QPainter q(&made.image);
                q.setRenderHint(QPainter::Antialiasing);
                q.translate(-x0, -y0);
                q.fillPath(g.outline, QColor::fromRgba(color));
                made.offset = QPoint(x0, y0);
            }
        }
        const std::size_t bytes = std::size_t(made.image.sizeInBytes());
        // When either the count or the byte budget would be exceeded, the whole cache is dropped,
        // and the new entry is then stored.
        if (m_images.size() >= kMaxImages || m_imageBytes + bytes > kMaxImageBytes) {
            m_images.clear();
            m_imageBytes = 0;
        }
        m_images[{key, size64, index, color}] = {g.ok, made};
        m_imageBytes += bytes;
        out = made;
        return g.ok;
    }

private:
    static constexpr std::size_t kMaxAdvances = 1 << 16;
    static constexpr std::size_t kMaxOutlines = 1 << 13;
    static constexpr std::size_t kMaxImages = 1 << 12;
    static constexpr std::size_t kMaxImageBytes = std::size_t(24) << 20;

    // The caller holds m_mutex. Advance-only and outline requests use separate caches, so
    // measuring text does not fill the outline cache.
    Glyph glyphLocked(const QRawFont &raw, const QString &key, quint32 index, long size64, bool outline) {
        if (!m_library)
            return {};
        auto &cache = outline ? m_outlines : m_advances;
        const auto cached = cache.find({key, size64, index});
        if (cached != cache.end())
            return cached->second;
        Glyph result;
        if (FT_Face face = faceOf(key, raw)) {
            // A FreeType face holds one size at a time. m_sizes remembers that size, so requests
            // at the same size skip FT_Set_Char_Size. At 72 dpi one point is one pixel, so size64
            // is in 1/64 pixel. If setting the size fails, the glyph is not loaded.
            if (m_sizes[key] != size64 && FT_Set_Char_Size(face, 0, size64, 72, 72) == 0)
                m_sizes[key] = size64;
            // NO_AUTOHINT keeps the font's own instructions run by the interpreter chosen in the
            // constructor, and NO_BITMAP skips embedded bitmaps, which have no outline.
            if (m_sizes[key] == size64 && index < FT_UInt(face->num_glyphs) &&
                FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) == 0) {
                result.ok = true;
                // The advance is in 1/64 pixel; adding 32 before the shift rounds it to the
                // nearest pixel. E.g. 470 gives 502 >> 6 = 7.
                result.advance = int((face->glyph->advance.x + 32) >> 6);
                if (outline)
                    result.ok = decompose(face->glyph, result.outline);
            }
        }
        // Failures are cached as well, so a glyph that will not load is not retried at the same
        // size.
        if (cache.size() >= (outline ? kMaxOutlines : kMaxAdvances))
            cache.clear();
        cache[{key, size64, index}] = result;
        return result;
    }

    // FreeType gives points in 1/64 pixel with y up. They are divided by 64 and y is negated to
    // match Qt's y-down coordinates. Conic segments map to quadratic curves.
    static bool decompose(FT_GlyphSlot slot, QPainterPath &out) {
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        struct Pen {
            static QPointF at(const FT_Vector *v) { return QPointF(v->x / 64.0, -v->y / 64.0); }
            static int move(const FT_Vector *to, void *user) {
                static_cast<QPainterPath *>(user)->moveTo(at(to));
                return 0;
            }
            static int line(const FT_Vector *to, void *user) {
                static_cast<QPainterPath *>(user)->lineTo(at(to));
                return 0;
            }
            static int conic(const FT_Vector *c, const FT_Vector *to, void *user) {
                static_cast<QPainterPath *>(user)->quadTo(at(c), at(to));
                return 0;
            }
            static int cubic(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
                static_cast<QPainterPath *>(user)->cubicTo(at(c1), at(c2), at(to));
                return 0;
            }
        };
        FT_Outline_Funcs funcs{};
        funcs.move_to = &Pen::move;
        funcs.line_to = &Pen::line;
        funcs.conic_to = &Pen::conic;
        funcs.cubic_to = &Pen::cubic;
        out = QPainterPath();
        out.setFillRule(Qt::WindingFill);
        if (FT_Outline_Decompose(&slot->outline, &funcs, &out) != 0)
            return false;
        out.closeSubpath();
        return true;
    }

    // If FreeType cannot start, m_library stays null and every lookup returns a glyph that is not
    // ok, so callers fall back to Qt's metrics.
    HintedFaces() {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return;
        }
        // Selects the classic TrueType interpreter for every face this library opens.
        FT_UInt classic = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(m_library, "truetype", "interpreter-version", &classic);
    }
    ~HintedFaces() {
        for (auto &[key, f] : m_faces)
            if (f.face)
                FT_Done_Face(f.face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    // A TrueType file made of the face's tables (checksums are not checked by FreeType).
    static QByteArray sfntOf(const QRawFont &raw) {
        // Tags are listed in byte order, the order an sfnt table directory takes. Tables Qt does
        // not report are left out. A face without 'glyf', such as one with CFF outlines, yields an
        // empty array, so no FreeType face is made for it.
        static const char *const kTags[] = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "hdmx", "head",
                                            "hhea", "hmtx", "kern", "loca", "maxp", "name", "post", "prep"};
        std::vector<std::pair<QByteArray, QByteArray>> tables;
        for (const char *tag : kTags) {
            QByteArray data = raw.fontTable(tag);
            if (!data.isEmpty())
                tables.push_back({QByteArray(tag, 4), std::move(data)});
        }
        const bool usable =
            std::any_of(tables.begin(), tables.end(), [](const auto &t) { return t.first == "glyf"; });
        if (!usable)
            return {};
        QByteArray out;
        auto u16 = [&out](unsigned v) {
            out.append(char(v >> 8));
            out.append(char(v & 255));
        };
        auto u32 = [&](quint32 v) {
            u16(v >> 16);
            u16(v & 0xffff);
        };
        // Builds the sfnt header: searchRange is 16 times the largest power of two not above n,
        // entrySelector is that power's log2, and rangeShift is 16n minus searchRange. E.g. with
        // 13 tables: power 8, searchRange 128, entrySelector 3, rangeShift 80.
        const unsigned n = unsigned(tables.size());
        unsigned power = 1, log2 = 0;
        while (power * 2 <= n) {
            power *= 2;
            ++log2;
        }
        u32(0x00010000);
        u16(n);
        u16(power * 16);
        u16(log2);
        u16(n * 16 - power * 16);
        // Table data starts after the 12-byte header and the 16-byte records. Each table is padded
        // to 4 bytes, so with 13 tables the first starts at 220, and a 54-byte table moves the
        // next offset on by 56.
        quint32 offset = 12 + 16 * n;
        for (const auto &[tag, data] : tables) {
            out.append(tag);
            // Checksums are written as 0.
            u32(0);
            u32(offset);
            u32(quint32(data.size()));
            offset += (quint32(data.size()) + 3) & ~3u;
        }
        for (const auto &[tag, data] : tables) {
            out.append(data);
            while (out.size() % 4)
                out.append('\0');
        }
        return out;
    }

    // Builds the face once for each key. A failure is stored as a null face, so it is not retried.
    // The font data moves into the map together with the face, because FT_New_Memory_Face reads
    // from that buffer.
    FT_Face faceOf(const QString &key, const QRawFont &raw) {
        auto it = m_faces.find(key);
        if (it == m_faces.end()) {
            Face f;
            f.data = sfntOf(raw);
            if (!f.data.isEmpty() &&
                FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte *>(f.data.constData()),
                                   FT_Long(f.data.size()), 0, &f.face) != 0)
                f.face = nullptr;
            it = m_faces.emplace(key, std::move(f)).first;
        }
        return it->second.face;
    }

    struct Face {
        QByteArray data; // kept while the face lives
        FT_Face face = nullptr;
    };
    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    std::map<QString, Face> m_faces;
    std::map<QString, long> m_sizes; // the size each face is set to
    std::map<std::tuple<QString, long, quint32>, Glyph> m_advances, m_outlines;
    std::map<std::tuple<QString, long, quint32, QRgb>, std::pair<bool, HintedGlyphImage>> m_images;
    std::size_t m_imageBytes = 0;
};

// Device fonts advance by whole pixels, as hinted system text does (twips).
double deviceAdvance(const Measure &m, const QString &ch) {
    // Tries three sources in turn: the hinted advance of the face that has the glyph, that face's
    // design advance rounded to a whole pixel, and Qt's advance for the whole font, also rounded.
    // The pixel size holds twips, so dividing by 20 gives real pixels: 240 gives 12 px, which is
    // 768 in 1/64 pixel, and a 7-pixel hinted advance returns 140 twips.
    const auto [face, glyph] = deviceGlyph(m, ch);
    if (face >= 0) {
        const long size64 = std::lround(m.font.pixelSize() * 64.0 / 20);
        const QRawFont &raw = m.faces[std::size_t(face)];
        const HintedFaces::Glyph hinted =
            HintedFaces::instance().glyph(raw, HintedFaces::keyOf(raw), glyph, size64, false);
        if (hinted.ok)
            return hinted.advance * 20.0;
        const double design = m.faces[std::size_t(face)]
                                  .advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics)
                                  .value(0)
                                  .x();
        // The design advance is already in twips, so rounding to a multiple of 20 gives a whole
        // pixel.
        return std::round(design / 20) * 20;
    }
    return std::round(QFontMetricsF(m.font).horizontalAdvance(ch) / 20) * 20;
}

// The Qt font's pixel size is set in twips, so its ascent, descent and advances come out in twips,
// and HintedFaces is asked at one twentieth of that. The size is at least 1.
Measure deviceMeasure(const std::string &face, double sizeTwips, bool bold, bool italic) {
    // Sizes past a few thousand pixels only cost the font engine time (they are drawn clipped
    // anyway), and Qt gives no face past 65535 pixels: the font is taken at most as big as the
    // largest size a field can name.
    constexpr double kMaxSizeTwips = 65535;
    Measure m;
    m.font = deviceFont(face, bold, italic);
    m.font.setPixelSize(std::max(1, int(std::lround(std::min(sizeTwips, kMaxSizeTwips)))));
    // Faces of the families that are installed; the system's substitute only when none is.
    QRawFont substitute;
    for (const QString &family : m.font.families()) {
        QFont one = m.font;
        one.setFamilies({family});
        QRawFont raw = QRawFont::fromFont(one);
        // A face of no font file (Qt's stand-in that draws boxes) has no tables and no name.
        if (!raw.isValid() || raw.fontTable("head").isEmpty())
            continue;
        // Qt can return a face of another family when the named one is not installed. Such a face
        // is kept only as the first substitute and used only when no named family is present, so
        // the fallback order of the installed families holds.
        if (raw.familyName().compare(family, Qt::CaseInsensitive) == 0)
            m.faces.push_back(raw);
        else if (!substitute.isValid())
            substitute = raw;
    }
    if (m.faces.empty() && substitute.isValid())
        m.faces.push_back(substitute);
    return m;
}

// Every code point from U+2E80 up counts as a break point. A hyphen stays on the line before the
// break.
bool isBreakableAfter(char32_t c) {
    return c == ' ' || c == '\t' || c == '-' || c >= 0x2E80;
}
bool isCjk(char32_t c) {
    return c >= 0x2E80;
}

} // namespace

QString hintedFaceKey(const QRawFont &face) {
    return HintedFaces::keyOf(face);
}

// pixelSize is in real pixels. Outside 1 to 4096, or NaN, which fails both tests, it returns
// false, and outline is left untouched whenever the glyph is not ok.
bool hintedGlyph(const QRawFont &face, const QString &key, quint32 glyph, double pixelSize,
                 QPainterPath &outline) {
    if (!(pixelSize >= 1 && pixelSize <= 4096))
        return false;
    HintedFaces::Glyph g = HintedFaces::instance().glyph(face, key, glyph, std::lround(pixelSize * 64), true);
    if (g.ok)
        outline = std::move(g.outline);
    return g.ok;
}

bool hintedGlyphImage(const QRawFont &face, const QString &key, quint32 glyph, double pixelSize, QRgb color,
                      HintedGlyphImage &out) {
    if (!(pixelSize >= 1 && pixelSize <= kMaxHintedImagePixels))
        return false;
    return HintedFaces::instance().image(face, key, glyph, std::lround(pixelSize * 64), color, out);
}

// Turns a field's text into positioned lines in the field's units. It builds paragraphs from HTML
// or plain text, measures each character with the movie's embedded glyphs or a device font, breaks
// lines greedily, aligns them, and for auto-sized fields recomputes the box. Device text becomes
// FieldLine pieces with glyph runs, and embedded text becomes filled paths grouped by colour in
// embeddedRuns.
FieldLayout layoutField(const DefineEditText &field, const EditTextState &state, const Library::Impl &lib,
                        QSizeF textScale) {
    FieldLayout out;
    // Device text keeps its own size on the stage whatever the field's scale: the font is taken at
    // its size times the field's vertical scale and never stretched, so a field scaled in width
    // only shows the same glyphs in a wider box. It is measured in whole stage pixels at that size
    // and laid out in the field's units, where the box, the gutter and the margins scale.
    const double sx = textScale.width() > 0 ? textScale.width() : 1;
    const double sy = textScale.height() > 0 ? textScale.height() : 1;
    const QRectF rect(field.bounds.xMin, field.bounds.yMin, field.bounds.xMax - field.bounds.xMin,
                      field.bounds.yMax - field.bounds.yMin);
    out.rect = rect;

    const Font *font = field.fontId ? lib.font(*field.fontId) : nullptr;
    // Outlines need both the field's flag and a font with glyphs. Otherwise even a field with an
    // embedded font is drawn in the device font of its name.
    const bool outlines = field.useOutlines && font && font->hasGlyphs();
    out.outlines = outlines;
    Style base;
    // With neither a font id nor a class, the size is 240 twips and the face is _serif; with an id
    // whose font is not found, the face is _sans.
    base.size = field.fontId || field.fontClass ? field.fontHeight : 240;
    base.face = font ? font->name : field.fontClass ? *field.fontClass : (field.fontId ? "_sans" : "_serif");
    base.bold = font && font->bold;
    base.italic = font && font->italic;
    // The state's colour wins over the field's; the default is opaque black.
    Rgba tc = state.textColor ? *state.textColor : field.textColor.value_or(Rgba{0, 0, 0, 255});
    base.color = QColor(tc.r, tc.g, tc.b, tc.a);
    ParaDefaults d;
    if (field.layout) {
        d.align = field.layout->align;
        d.leftMargin = field.layout->leftMargin;
        d.rightMargin = field.layout->rightMargin;
        d.indent = field.layout->indent;
        d.leading = field.layout->leading;
    }
    QString text = QString::fromUtf8(state.text.data(), qsizetype(state.text.size()));
    std::vector<Paragraph> paras;
    if (state.html) {
        paras = parseHtml(text, base, d);
    } else {
        Builder b(d);
        plainText(b, text, base);
        paras = std::move(b.paragraphs);
    }
    // Only plain text is merged, so HTML keeps its paragraphs even in a single-line field. The
    // breaks are dropped without inserting spaces, and the first paragraph's attributes are kept.
    if (!field.multiline && paras.size() > 1 && !state.html) {
        // A single-line field shows its text on one line.
        Paragraph one = paras.front();
        for (std::size_t i = 1; i < paras.size(); ++i)
            for (auto &s : paras[i].spans)
                one.spans.push_back(s);
        paras = {std::move(one)};
    }

    // Picks an embedded font for a span: the one registered under its face and style, or else the
    // field's own font when the span's face is the field's. A different face with no embedded
    // match falls through to device measuring, even in an outline field.
    auto measureOf = [&](const Style &s) {
        Measure m;
        m.size = s.size;
        // Bold and italic text takes the embedded face of that style when the movie has one; a
        // face named in markup, the movie's embedded font of that name, else that device font.
        const Font *embedded = nullptr;
        if (outlines) {
            const bool sameFace =
                s.face.empty() || format::asciiLower(s.face) == format::asciiLower(font->name);
            embedded = lib.fontNamed(sameFace ? font->name : s.face, s.bold, s.italic);
            if (!embedded && sameFace)
                embedded = font;
        }
        if (embedded) {
            m.embedded = embedded;
            // k turns font units into twips: with an em of 1024 units at size 240, k is 0.234375.
            const double k = s.size / embedded->emSize;
            if (embedded->layout) {
                m.ascent = embedded->layout->ascent * k;
                m.descent = embedded->layout->descent * k;
            } else {
                // With no layout data, ascent is taken as 80% of the size and descent as 20%.
                m.ascent = 0.8 * s.size;
                m.descent = 0.2 * s.size;
            }
        } else {
            // The device font is taken at size times sy, so its glyphs keep their height on the
            // stage, and its metrics are divided by sy back into field units. E.g. size 240 at sy
            // 2 uses a 480-twip font, and its ascent is halved.
            m = deviceMeasure(s.face, s.size * sy, s.bold, s.italic);
            m.size = s.size;
            QFontMetricsF fm(m.font);
            m.ascent = fm.ascent() / sy;
            m.descent = fm.descent() / sy;
        }
        return m;
    };
    // Embedded advances are floored to whole twips. Without layout data, the advance is estimated
    // from the glyph's right edge plus a tenth of an em. Device advances, which are whole stage
    // pixels, are divided by sx into field units.
    auto advanceOf = [&](const Measure &m, char32_t c, const QString &ch) -> double {
        if (m.embedded) {
            auto it = m.embedded->glyphOfCode.find(c);
            if (it == m.embedded->glyphOfCode.end())
                return 0; // not embedded: not drawn
            const double k = m.size / m.embedded->emSize;
            if (m.embedded->layout && it->second < m.embedded->layout->advances.size())
                return std::floor(m.embedded->layout->advances[it->second] * k);
            if (it->second < m.embedded->glyphs.size())
                return (m.embedded->glyphs[it->second].boundingRect().right() + m.embedded->emSize * 0.1) * k;
            return 0;
        }
        return deviceAdvance(m, ch) / sx;
    };

    // A gutter of 40 twips, or 2 pixels, on every side.
    const double padding = 40;
    const double left = rect.left() + padding;
    double right = rect.right() - padding;
    // An auto-sized field without word wrap never narrows a line, so right is pushed far away,
    // alignment is skipped, and the box is sized afterwards.
    const bool autoWidth = field.autoSize && !field.wordWrap;
    if (autoWidth)
        right = 1e9;
    double y = rect.top() + padding;
    double maxWidth = 0;

    std::vector<std::pair<QPainterPath, QColor>> runs;
    // Consecutive glyphs of one colour go into one path, and a change of colour starts a new run,
    // so the runs keep the drawing order.
    auto addGlyph = [&](const Measure &m, char32_t c, double x, double baseline, const QColor &color) {
        auto it = m.embedded->glyphOfCode.find(c);
        if (it == m.embedded->glyphOfCode.end() || it->second >= m.embedded->glyphs.size())
            return;
        const double k = m.size / m.embedded->emSize;
        QTransform t(k, 0, 0, k, x, baseline);
        if (runs.empty() || runs.back().second != color)
            runs.push_back({QPainterPath(), color});
        runs.back().first.addPath(t.map(m.embedded->glyphs[it->second]));
    };

    for (const Paragraph &p : paras) {
        // Characters with their styles.
        struct Ch {
            char32_t code;
            QString text;
            std::size_t span;
            // The advance in field units; a character with no embedded glyph advances 0.
            double adv;
        };
        std::vector<Measure> measures;
        std::vector<Ch> chars;
        for (std::size_t si = 0; si < p.spans.size(); ++si) {
            measures.push_back(measureOf(p.spans[si].style));
            const QString &t = p.spans[si].text;
            for (qsizetype k = 0; k < t.size();) {
                char32_t c = t[k].unicode();
                qsizetype len = 1;
                // A surrogate pair becomes one code point; a lone surrogate stays a single unit.
                if (t[k].isHighSurrogate() && k + 1 < t.size() && t[k + 1].isLowSurrogate()) {
                    c = QChar::surrogateToUcs4(t[k], t[k + 1]);
                    len = 2;
                }
                // Password fields measure and show one '*' for each character, a surrogate pair
                // counting once.
                QString s = field.password ? QStringLiteral("*") : t.mid(k, len);
                if (field.password)
                    c = '*';
                // A tab is measured and drawn as a space.
                if (c == '\t') {
                    c = ' ';
                    s = " ";
                }
                chars.push_back({c, s, si, advanceOf(measures.back(), c, s)});
                k += len;
            }
        }
        // Lines.
        std::size_t pos = 0;
        bool firstLine = true;
        // Only an empty paragraph gives a line with no characters, so these heights come from the
        // base style.
        double emptyAscent = measureOf(p.spans.empty() ? base : p.spans.back().style).ascent;
        double emptyDescent = measureOf(p.spans.empty() ? base : p.spans.back().style).descent;
        // The do-while gives an empty paragraph one line too.
        do {
            // The indent applies to a paragraph's first line only, while the block indent applies
            // to every line.
            const double x0 = left + p.leftMargin + p.blockIndent + (firstLine ? p.indent : 0);
            const double avail = right - p.rightMargin - x0;
            std::size_t end = pos;
            double w = 0;
            // lastBreak is the index after the last break point, where the next line may start; -1
            // means there is none yet.
            std::size_t lastBreak = std::size_t(-1);
            while (end < chars.size()) {
                const double a = chars[end].adv;
                // Overflow is tested only after the first character, so every line takes at least
                // one. An overflowing space stays on the line, a CJK character breaks before
                // itself, and otherwise the line backs up to the last break point, or breaks at
                // the overflowing character when there is none. E.g. with avail 100 and "ab cd" at
                // 30 each, the space brings w to 90 with lastBreak 3, and 'c' would make 120, so
                // the line is "ab ".
                if (field.wordWrap && w + a > avail && end > pos) {
                    if (chars[end].code == ' ') {
                        // trailing space may overhang
                    } else if (isCjk(chars[end].code)) {
                        lastBreak = end;
                        break;
                    } else if (lastBreak != std::size_t(-1)) {
                        break;
                    } else {
                        lastBreak = end; // a word wider than the line breaks anywhere
                        break;
                    }
                }
                w += a;
                if (isBreakableAfter(chars[end].code))
                    lastBreak = end + 1;
                ++end;
            }
            // Backs up only when the paragraph did not fit and the break point lies past the
            // line's start.
            if (end < chars.size() && lastBreak != std::size_t(-1) && lastBreak > pos)
                end = lastBreak;
            // The width with the spaces at the break decides alignment (as the reference renderer
            // does).
            double lineWidth = 0;
            double ascent = 0, descent = 0;
            for (std::size_t k = pos; k < end; ++k) {
                lineWidth += chars[k].adv;
                ascent = std::max(ascent, measures[chars[k].span].ascent);
                descent = std::max(descent, measures[chars[k].span].descent);
            }
            if (end == pos) {
                ascent = emptyAscent;
                descent = emptyDescent;
            }
            // The widest line with its margins and indents, used for the auto-sized width.
            maxWidth = std::max(maxWidth, lineWidth + p.leftMargin + p.rightMargin + p.blockIndent +
                                              (firstLine ? p.indent : 0));
            double x = x0;
            if (!autoWidth) {
                // Device text is placed on whole pixels, and a right or centred line of it leaves one
                // pixel more at its right than the room the line has.
                double free = avail - lineWidth;
                // Alignment value 3 (justify) gets no special placement here and is laid out like
                // left.
                if (!outlines)
                    free -= 20 / sx;
                // Centred device text is snapped to whole stage pixels: free 150 twips at sx 1
                // gives 3.75 pixels for half, rounded to 4, so 80 twips.
                if (p.align == 1)
                    x = x0 + free;
                else if (p.align == 2)
                    x = x0 + (outlines ? free / 2 : std::floor(free / 2 * sx / 20 + 0.5) * 20 / sx);
            }
            FieldLine line;
            line.top = y;
            const double baseline = y + ascent;
            // One piece for each run of consecutive characters from the same span.
            for (std::size_t k = pos; k < end;) {
                const std::size_t span = chars[k].span;
                const Measure &m = measures[span];
                const Style &st = p.spans[span].style;
                FieldLine::Piece piece;
                piece.origin = QPointF(x, baseline);
                piece.color = st.color;
                piece.underline = st.underline;
                piece.size = m.size;
                piece.embedded = m.embedded;
                piece.font = m.font;
                std::size_t k2 = k;
                // One glyph list for each face, since a QGlyphRun draws with a single raw font.
                std::vector<QList<quint32>> glyphs(m.faces.size());
                std::vector<QList<QPointF>> positions(m.faces.size());
                while (k2 < end && chars[k2].span == span) {
                    const QPointF pen(x + piece.width, baseline);
                    if (m.embedded) {
                        addGlyph(m, chars[k2].code, pen.x(), baseline, st.color);
                    } else if (chars[k2].code != ' ') {
                        const auto [face, glyph] = deviceGlyph(m, chars[k2].text);
                        if (face >= 0) {
                            glyphs[std::size_t(face)].push_back(glyph);
                            positions[std::size_t(face)].push_back(pen);
                        } else {
                            piece.loose.push_back({pen, chars[k2].text});
                        }
                    }
                    piece.text += chars[k2].text;
                    piece.width += chars[k2].adv;
                    ++k2;
                }
                for (std::size_t f = 0; f < glyphs.size(); ++f) {
                    if (glyphs[f].isEmpty())
                        continue;
                    QGlyphRun run;
                    run.setRawFont(m.faces[f]);
                    run.setGlyphIndexes(glyphs[f]);
                    run.setPositions(positions[f]);
                    piece.glyphRuns.push_back(std::move(run));
                }
                // The device underline sits at the font's underline position and is at least 20
                // twips thick at the font's size, both divided by sy into field units.
                if (!m.embedded && st.underline) {
                    const QFontMetricsF fm(m.font);
                    piece.underlineRect = QRectF(x, baseline + fm.underlinePos() / sy, piece.width,
                                                 std::max(20.0, fm.lineWidth()) / sy);
                }
                // The embedded underline is a rectangle 8% of the size below the baseline, size/16
                // thick but at least 20 twips, added to the run of its colour.
                if (m.embedded && st.underline) {
                    if (runs.empty() || runs.back().second != st.color)
                        runs.push_back({QPainterPath(), st.color});
                    runs.back().first.addRect(
                        QRectF(x, baseline + m.size * 0.08, piece.width, std::max(20.0, m.size / 16)));
                }
                x += piece.width;
                // Embedded pieces are not kept: their glyphs and underline are already in runs,
                // and only their width moved x.
                if (!m.embedded)
                    line.pieces.push_back(std::move(piece));
                k = k2;
            }
            // The next line starts below this line's deepest descent plus the paragraph's leading.
            y = baseline + descent + p.leading;
            line.bottom = y;
            out.lines.push_back(std::move(line));
            pos = end;
            // Spaces that caused the break are dropped at the start of the next line.
            if (field.wordWrap)
                while (pos < chars.size() && chars[pos].code == ' ' && pos > 0)
                    ++pos;
            // Later lines of the paragraph get no first-line indent.
            firstLine = false;
        } while (pos < chars.size());
    }
    // The height is always recomputed from where the last line ended; the width only when the
    // field grows sideways.
    if (field.autoSize) {
        const double width = autoWidth ? maxWidth + 2 * padding : rect.width();
        const double height = y - rect.top() + padding;
        QRectF r = rect;
        r.setHeight(height);
        if (autoWidth) {
            // The first paragraph's alignment decides which edge stays put: right keeps the right
            // edge, centre keeps the centre, anything else keeps the left.
            const int align = paras.empty() ? d.align : paras.front().align;
            if (align == 1)
                r.setLeft(rect.right() - width);
            else if (align == 2)
                r = QRectF(rect.center().x() - width / 2, r.top(), width, height);
            else
                r.setWidth(width);
            const double dx = r.left() - rect.left();
            // Text was laid out from the left; move it for right and centred fields.
            if (dx != 0) {
                for (auto &l : out.lines)
                    for (auto &pc : l.pieces)
                        pc.origin.rx() += dx;
                for (auto &rn : runs)
                    rn.first.translate(dx, 0);
                for (auto &l : out.lines)
                    for (auto &pc : l.pieces) {
                        // Glyph run positions are held by each run, so each list is read, shifted
                        // and set back.
                        for (QGlyphRun &run : pc.glyphRuns) {
                            QList<QPointF> moved = run.positions();
                            for (QPointF &pt : moved)
                                pt.rx() += dx;
                            run.setPositions(moved);
                        }
                        for (auto &[pt, text] : pc.loose)
                            pt.rx() += dx;
                        pc.underlineRect.translate(dx, 0);
                    }
            }
        }
        out.rect = r;
    }
    // Each colour's path is passed through splitDisjoint and kept in drawing order.
    for (auto &[path, color] : runs)
        out.embeddedRuns.push_back({splitDisjoint(path), color});
    return out;
}

} // namespace swf::render::detail

namespace swf::render {

// The pixel width of one line of device text, using the same whole-pixel advances as field layout.
// The size is passed as sizePx × 20 because measures work in twips, and the sum is divided back by
// 20. A surrogate pair is measured as one character.
double deviceLineWidth(const std::string &face, double sizePx, bool bold, bool italic,
                       std::u16string_view line) {
    const detail::Measure m = detail::deviceMeasure(face, sizePx * 20, bold, italic);
    const QString text = QString::fromUtf16(line.data(), qsizetype(line.size()));
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        width += detail::deviceAdvance(m, text.mid(i, n));
        i += n - 1;
    }
    return width / 20;
}

// Ascent plus descent of the font, which are in twips at this size, divided into pixels; leading
// is not included.
double deviceLineHeight(const std::string &face, double sizePx, bool bold, bool italic) {
    const detail::Measure m = detail::deviceMeasure(face, sizePx * 20, bold, italic);
    const QFontMetricsF fm(m.font);
    return (fm.ascent() + fm.descent()) / 20;
}

} // namespace swf::render
