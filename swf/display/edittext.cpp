/*
 * Implements the text field display object: its text, an optional binding of that text to a
 * variable on a clip, formatting kept as runs over the text, line layout and scrolling, and the
 * properties scripts read and write. text() pulls the bound variable's value into m_text and
 * setText pushes new text back to it, so most readers call text() first. Formatting runs hold only
 * for the text recorded in m_runsText; when the text changes by another path, syncRuns replaces
 * them with one run in the new-text format. applyFormat, replaceText and setHtmlText edit the runs
 * and then copy the first run's format into the drawn font, size, colour and alignment. Line
 * counts are cached with the text they were measured for, and scripts reach the properties through
 * accessors defined once on the prototype that forward by name to getSpecial and setSpecial.
 */
#include "swf/display/edittext.h"

#include "swf/avm1/classes/members.h"
#include "swf/avm1/names.h"
#include "swf/display/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace swf::display {

using avm1::iequals;
using avm1::Value;

namespace {
// Pixels to whole twips, e.g. 12.34 px gives 246.8, rounded to 247; a result outside the int32
// range, and NaN (both comparisons fail), gives INT32_MIN.
double toTwips(double px) {
    double t = std::round(px * 20);
    return t > -2147483649.0 && t < 2147483648.0 ? t : static_cast<double>(INT32_MIN);
}
} // namespace

namespace {
// Index in this table is format.align (0 to 3), used both to name the alignment and to read it
// back.
constexpr const char *kAlignNames[] = {"left", "right", "center", "justify"};
}

// Defines the prototype's accessors when a VM exists, seeds the new-text format so no member is
// left unset, then reads the DefineEditText record if there is one; the finished format also
// becomes m_baseFormat, the base for parsed markup.
EditText::EditText(Player &player, const Character *character, avm1::Object *proto)
    : DisplayObject(player, DisplayKind::EditText, character, proto) {
    if (avm1::Interpreter *vm = player.vm())
        defineNatives(*vm, vm->protos().textField);
    // A field's text starts plain: every member has a value.
    for (std::size_t m : {kFormatBlockIndent, kFormatIndent, kFormatLeading, kFormatLeftMargin,
                          kFormatLetterSpacing, kFormatRightMargin})
        m_newFormat.values[m] = Value(0);
    for (std::size_t m : {kFormatBold, kFormatBullet, kFormatItalic, kFormatKerning, kFormatUnderline})
        m_newFormat.values[m] = Value(false);
    m_newFormat.values[kFormatTarget] = Value("");
    m_newFormat.values[kFormatUrl] = Value("");
    m_newFormat.values[kFormatTabStops] = Value(true);
    if (character && character->editText) {
        const format::DefineEditText &e = *character->editText;
        m_variable = e.variableName;
        m_text = e.initialText.value_or("");
        html = e.html;
        border = e.border;
        background = e.border;
        multiline = e.multiline;
        wordWrap = e.wordWrap;
        password = e.password;
        selectable = !e.noSelect;
        autoSize = e.autoSize;
        autoSizeMode = autoSize ? "left" : "none";
        input = !e.readOnly;
        embedFonts = e.useOutlines;
        if (e.textColor)
            textColor = (e.textColor->r << 16) | (e.textColor->g << 8) | e.textColor->b;
        // A record without a maximum length gives 0, which setSpecial treats as no limit.
        maxChars = e.maxLength.value_or(0);
        // fontHeight is in twips: 240 gives 12 px.
        if (e.fontHeight)
            format.size = e.fontHeight / 20.0;
        // The field's font names its text format's face and style.
        if (character->font) {
            if (!character->font->name.empty())
                format.font = character->font->name;
            m_newFormat.values[kFormatBold] = Value(character->font->bold);
            m_newFormat.values[kFormatItalic] = Value(character->font->italic);
        } else if (e.fontClass && !e.fontClass->empty()) {
            format.font = *e.fontClass;
        }
        if (e.layout) {
            // Masking with 3 keeps the record's value a valid index into kAlignNames.
            format.align = e.layout->align & 3;
            // Layout values come in twips and are kept in pixels, e.g. a left margin of 40 twips
            // becomes 2.
            m_newFormat.values[kFormatLeftMargin] = Value(e.layout->leftMargin / 20.0);
            m_newFormat.values[kFormatRightMargin] = Value(e.layout->rightMargin / 20.0);
            m_newFormat.values[kFormatIndent] = Value(e.layout->indent / 20.0);
            m_newFormat.values[kFormatLeading] = Value(e.layout->leading / 20.0);
        }
        // Box position and size stay in twips; localBounds and the layout code divide by 20 where
        // they need pixels.
        left = e.bounds.xMin;
        top = e.bounds.yMin;
        width = e.bounds.xMax - e.bounds.xMin;
        height = e.bounds.yMax - e.bounds.yMin;
    }
    m_newFormat.values[kFormatFont] = Value(format.font);
    // The size is rounded for the format, e.g. fontHeight 250 gives format.size 12.5 but a format
    // size of 13.
    m_newFormat.values[kFormatSize] = Value(std::round(format.size));
    m_newFormat.values[kFormatAlign] = Value(kAlignNames[std::clamp(format.align, 0, 3)]);
    m_newFormat.values[kFormatColor] = Value(static_cast<double>(textColor));
    m_baseFormat = m_newFormat;
}

namespace {
bool isLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// Two formats are equal when every member compares equal by sameMember and their tab stop lists
// match.
bool sameFormat(const TextFormatValues &a, const TextFormatValues &b) {
    for (std::size_t m = 0; m < kFormatMembers; ++m)
        if (!sameMember(a.values[m], b.values[m]))
            return false;
    return a.tabStops == b.tabStops;
}

// A run boundary at `pos` (within the runs' length); the index of the run starting there.
std::size_t splitRuns(std::vector<TextRun> &runs, std::size_t pos) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (start == pos)
            return i;
        if (pos < start + runs[i].length) {
            TextRun tail{start + runs[i].length - pos, runs[i].format};
            runs[i].length = pos - start;
            runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return i + 1;
        }
        start += runs[i].length;
    }
    return runs.size();
}

// Drops empty runs and merges neighbours of equal format, e.g. [3 bold][0 plain][2 bold] becomes
// [5 bold].
void joinRuns(std::vector<TextRun> &runs) {
    std::vector<TextRun> out;
    for (TextRun &r : runs) {
        if (r.length == 0)
            continue;
        if (!out.empty() && sameFormat(out.back().format, r.format))
            out.back().length += r.length;
        else
            out.push_back(std::move(r));
    }
    runs = std::move(out);
}
} // namespace

// Runs are rebuilt when the text differs from the text they were made for, or when there are none
// but the text is not empty; the rebuild discards all formatting for one run over the whole text
// in the new-text format, its length counted in UTF-16 units.
void EditText::syncRuns() {
    if (m_text == m_runsText && !(m_runs.empty() && !m_text.empty()))
        return;
    m_runs.clear();
    if (const std::size_t len = avm1::toUtf16(m_text).size())
        m_runs.push_back({len, m_newFormat});
    m_runsText = m_text;
}

// The drawn font, size, colour and alignment follow the first run, or the new-text format when
// there is no text. Size is clamped to 0..1000, colour masked to 24 bits, and an alignment name
// not in kAlignNames leaves the previous alignment.
void EditText::syncDrawnFormat() {
    const TextFormatValues &f = m_runs.empty() ? m_newFormat : m_runs.front().format;
    if (const Value &v = f.values[kFormatFont]; v.isString())
        format.font = v.string();
    if (const Value &v = f.values[kFormatSize]; v.isNumber())
        format.size = std::clamp(v.number(), 0.0, 1000.0);
    if (const Value &v = f.values[kFormatColor]; v.isNumber())
        textColor = static_cast<std::uint32_t>(v.number()) & 0xFFFFFF;
    if (const Value &v = f.values[kFormatAlign]; v.isString())
        for (int i = 0; i < 4; ++i)
            if (v.string() == kAlignNames[i])
                format.align = i;
}

// text() runs first so that a bound variable's value is in m_text before syncRuns compares it; the
// result is in UTF-16 units.
std::size_t EditText::textLength() {
    text();
    syncRuns();
    std::size_t len = 0;
    for (const TextRun &r : m_runs)
        len += r.length;
    return len;
}

// Members that differ between the runs touched by [begin, end) become null. For runs [0,5) bold
// and [5,8) not bold, 3..7 gives bold null. An empty range inside a run, e.g. 3..3 in [0,5), still
// gets that run's format, and a range touching no run gives a default TextFormatValues.
TextFormatValues EditText::textFormat(std::size_t begin, std::size_t end) {
    const std::size_t len = textLength();
    end = std::min(end, len);
    TextFormatValues out;
    bool first = true;
    std::size_t start = 0;
    for (const TextRun &r : m_runs) {
        const std::size_t stop = start + r.length;
        if (stop > begin && start < end) {
            if (first) {
                out = r.format;
                first = false;
            } else {
                for (std::size_t m = 0; m < kFormatMembers; ++m)
                    if (!sameMember(out.values[m], r.format.values[m]))
                        out.values[m] = Value::null();
                if (out.tabStops != r.format.tabStops) {
                    out.values[kFormatTabStops] = Value::null();
                    out.tabStops.clear();
                }
            }
        }
        start = stop;
    }
    return out;
}

// Paragraph members apply to whole lines around the range, the others to the range only.
void EditText::applyFormat(std::size_t begin, std::size_t end, const TextFormatValues &f) {
    const std::size_t len = textLength();
    end = std::min(end, len);
    if (begin >= end)
        return;
    const std::u16string u = avm1::toUtf16(m_text);
    // The paragraph reaches back to just after the previous line end and forward to just past the
    // next one. In "ab\rcd", range 0..1 gives paragraph 0..3 (including the return), and range
    // 4..5 gives 3..5.
    std::size_t paraBegin = begin, paraEnd = end;
    while (paraBegin > 0 && paraBegin <= u.size() && !isLineEnd(u[paraBegin - 1]))
        --paraBegin;
    while (paraEnd < len && paraEnd <= u.size() && paraEnd > 0 && !isLineEnd(u[paraEnd - 1]))
        ++paraEnd;
    // Cutting at all four bounds leaves every run wholly inside or outside each range, so testing
    // a run's start suffices below.
    for (std::size_t cut : {paraBegin, begin, end, paraEnd})
        splitRuns(m_runs, cut);
    std::size_t start = 0;
    for (TextRun &r : m_runs) {
        const bool inRange = start >= begin && start < end;
        const bool inParagraph = start >= paraBegin && start < paraEnd;
        for (std::size_t m = 0; m < kFormatMembers; ++m) {
            // A null member in the given format means leave it as it is.
            if (f.values[m].isNull() || !(isParagraphMember(m) ? inParagraph : inRange))
                continue;
            r.format.values[m] = f.values[m];
            if (m == kFormatTabStops)
                r.format.tabStops = f.tabStops;
        }
        start += r.length;
    }
    joinRuns(m_runs);
    m_formattedRuns = true;
    syncDrawnFormat();
    // A new format lays the text out again where it is, back at its left edge.
    hscroll = 0;
    // false keeps the current scroll line instead of clamping it as new text would.
    relayout(false);
    m_player.markChanged();
}

void EditText::setNewTextFormat(const TextFormatValues &f) {
    // Only text added later takes this format; the drawn format follows it only while there are no
    // runs, i.e. the field is empty.
    m_newFormat.merge(f);
    if (m_runs.empty())
        syncDrawnFormat();
}

// Offsets are UTF-16 units; end is clamped to the length and begin past end does nothing. The
// inserted text takes the new-text format as one run.
void EditText::replaceText(std::size_t begin, std::size_t end, const std::u16string &t) {
    const std::size_t len = textLength();
    end = std::min(end, len);
    if (begin > end)
        return;
    std::u16string u = avm1::toUtf16(m_text);
    u.replace(begin, end - begin, t);
    // The cut at begin is made first; cutting at end only inserts after it, so first remains the
    // index of the first replaced run.
    const std::size_t first = splitRuns(m_runs, begin);
    const std::size_t last = splitRuns(m_runs, end);
    m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(first),
                 m_runs.begin() + static_cast<std::ptrdiff_t>(last));
    if (!t.empty())
        m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(first), TextRun{t.size(), m_newFormat});
    joinRuns(m_runs);
    // markup=true keeps newlines as they are; m_runsText is set only after setText so the next
    // syncRuns keeps the edited runs.
    setText(avm1::fromUtf16(u), true);
    m_runsText = m_text;
    m_formattedRuns = true;
    syncDrawnFormat();
}

std::string EditText::htmlText() {
    // A plain field returns its text including markup line breaks, unlike the text property.
    if (!html)
        return text();
    // No text, no markup.
    textLength();
    return m_runs.empty() ? std::string() : runsToHtml(avm1::toUtf16(m_text), m_runs);
}

void EditText::setHtmlText(const std::string &markup) {
    // A plain field takes the markup as script text, so its newlines become returns.
    if (!html) {
        setText(markup);
        return;
    }
    std::u16string u;
    std::vector<TextRun> runs;
    htmlToRuns(markup, m_baseFormat, condenseWhite, u, runs, m_newFormat);
    // The parsed runs replace the old ones after setText, and m_runsText is set so syncRuns keeps
    // them.
    setText(avm1::fromUtf16(u), true);
    m_runs = std::move(runs);
    m_runsText = m_text;
    m_formattedRuns = true;
    syncDrawnFormat();
}

// markup tells the caller whether the result is markup. Plain text is returned until a formatting
// call has made runs that match the current text; otherwise the runs are rendered as HTML.
std::string EditText::drawnText(bool &markup) const {
    markup = html;
    if (!m_formattedRuns || m_runs.empty() || m_runsText != m_text)
        return m_text;
    // A field of one line shows its lines as one, which only plain text keeps.
    if (!html && !multiline && m_text.find_first_of("\r\n") != std::string::npos)
        return m_text;
    markup = true;
    return runsToHtml(avm1::toUtf16(m_text), m_runs);
}

void EditText::markChildren(avm1::Heap &heap) {
    DisplayObject::markChildren(heap);
    // The style sheet and restriction are script values the collector must reach through the
    // field.
    heap.mark(styleSheet);
    heap.mark(restrict);
}

// A field given a width or height takes it as its own size at its present scale: the text keeps
// its size and is laid out again.
bool EditText::resizeBox(bool horizontal, double px) {
    // Divides by the absolute scale so the box shows px pixels at that scale, e.g. _xscale 200 and
    // _width 100 give 50 px, stored as 1000 twips; a zero scale takes px unscaled. Returning true
    // stops the caller from scaling, and the layout is only marked stale here.
    const double scale = std::abs(horizontal ? m_xscale : m_yscale) / 100;
    const double twips = toTwips(scale > 0 ? px / scale : px);
    if (horizontal)
        width = twips;
    else
        height = twips;
    m_layoutValid = false;
    m_player.markChanged();
    return true;
}

void EditText::localBounds(double &x0, double &y0, double &x1, double &y1) const {
    x0 = left;
    y0 = top;
    x1 = left + width;
    y1 = top + height;
}

// The name is split at its last ':' or '.': "_root.a.b" resolves "_root.a" from the parent and
// names "b", while a name without either is a member of the parent clip. No variable, no parent or
// no VM gives null.
avm1::Object *EditText::variableHolder(std::string &name) {
    avm1::Interpreter *vm = m_player.vm();
    if (m_variable.empty() || !m_parent || !vm)
        return nullptr;
    auto *base = static_cast<avm1::StageObject *>(m_parent);
    std::string_view var = m_variable;
    std::size_t sep = var.find_last_of(":.");
    if (sep == std::string_view::npos) {
        name = m_variable;
        return base;
    }
    name = std::string(var.substr(sep + 1));
    return vm->resolvePath(var.substr(0, sep), base);
}

void EditText::bind() {
    std::string name;
    avm1::Object *holder = variableHolder(name);
    if (!holder)
        return;
    avm1::Interpreter &vm = *m_player.vm();
    Value v = vm.getMember(Value(holder), name);
    // A defined variable overrides the field's text, even if empty once converted.
    if (!v.isUndefined())
        m_text = vm.toString(v);
    else if (!m_text.empty()) // an empty field leaves the variable undefined
        vm.setMember(Value(holder), name, Value(m_text));
}

std::string EditText::text() {
    // The text follows a variable of a clip while the clip exists and the variable is defined;
    // otherwise the field keeps the text it had.
    std::string name;
    avm1::Object *holder = variableHolder(name);
    // Only a holder that is a stage object is followed; a path resolving to a plain object leaves
    // m_text as it is.
    if (holder && holder->asStage()) {
        avm1::Interpreter &vm = *m_player.vm();
        Value v = vm.getMember(Value(holder), name);
        if (!v.isUndefined())
            m_text = vm.toString(v);
    }
    return m_text;
}

namespace {
// The text of a field as scripts see it: the line breaks of markup are no characters of it.
std::string withoutBreaks(std::string t) {
    // Only newlines go; returns, the line ends of script text, stay.
    t.erase(std::remove(t.begin(), t.end(), '\n'), t.end());
    return t;
}
} // namespace

void EditText::setText(const std::string &given, bool markup) {
    // Text from scripts ends its lines with returns; newlines in a field's text are the line
    // breaks of markup, which its text does not show.
    std::string t = given;
    // "a\nb" from a script is stored as "a\rb". Runs are left alone, so syncRuns rebuilds them on
    // the next read unless the caller records the new text.
    if (!markup)
        std::replace(t.begin(), t.end(), '\n', '\r');
    m_text = t;
    // New text scrolls back to its left edge and lays out again.
    hscroll = 0;
    m_layoutValid = false;
    std::string name;
    // The bound variable gets the text without newlines.
    if (avm1::Object *holder = variableHolder(name))
        m_player.vm()->setMember(Value(holder), name, Value(withoutBreaks(t)));
    m_player.markChanged();
}

std::string EditText::visibleText() {
    return withoutBreaks(text());
}

void EditText::setVariable(const std::string &variable) {
    // A new binding starts from the field's initial text; a field made by script keeps its text.
    if (m_character && m_character->editText)
        m_text = m_character->editText->initialText.value_or("");
    m_variable = variable;
    bind();
    m_player.markChanged();
}

namespace {
// Without a measure from the host: the advance of a character in em of a serif text face.
double advanceEm(char32_t c) {
    if (c >= '0' && c <= '9')
        return 0.5;
    switch (c) {
    case ' ':
    case '.':
    case ',':
    case ':':
    case ';':
    case '\'':
    case '!':
    case '|':
        return 0.25;
    case 'i':
    case 'j':
    case 'l':
        return 0.28;
    case 'f':
    case 't':
    case 'r':
    case 'I':
    case '(':
    case ')':
    case '-':
        return 0.33;
    case 'm':
        return 0.78;
    case 'w':
        return 0.72;
    case 'M':
    case 'W':
        return 0.89;
    case 'J':
        return 0.39;
    default:
        break;
    }
    if (c >= 'a' && c <= 'z')
        return 0.5;
    if (c >= 'A' && c <= 'Z')
        return 0.67;
    return c < 0x80 ? 0.5 : 1.0;
}
constexpr double kGutterPx = 2; // space between a field's border and its text, each side
} // namespace

double EditText::fontSizePx() const {
    // The record's height is used even after a script changes the format's size.
    if (m_character && m_character->editText && m_character->editText->fontHeight)
        return m_character->editText->fontHeight / 20.0;
    return 12;
}

// Widest line, with lines split at each return or newline; the loop ends when start passes the
// end, so empty text yields one empty line of width 0.
double EditText::textWidthPx() {
    // Lines are measured with the host's measure when it installs one, else by a table of a
    // serif face's advances.
    const std::u16string u = avm1::toUtf16(text());
    const Player::TextMeasure &measure = m_player.textMeasure();
    // A field from a record is measured at the record's size, one made by script at the format's
    // size.
    const double size = m_character ? fontSizePx() : format.size;
    double widest = 0;
    std::size_t start = 0;
    while (start <= u.size()) {
        std::size_t end = u.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
            end = u.size();
        const std::u16string_view line = std::u16string_view(u).substr(start, end - start);
        double w = 0;
        if (measure)
            w = measure(format.font, size, line);
        else
            for (char16_t c : line)
                w += advanceEm(c) * size;
        widest = std::max(widest, w);
        start = end + 1;
    }
    return widest;
}

double EditText::lineHeightPx() const {
    const double size = format.size;
    const FontFacts *font = m_character ? m_character->font.get() : nullptr;
    // Font metrics are used only for embedded outlines with ascent and descent known: ascent 900,
    // descent 200, emSize 1024 at 12 px give 12.89 px. Otherwise the host's measure, else 1.15
    // times the size (13.8 px at 12).
    if (embedFonts && font && font->hasGlyphs && font->ascent && font->descent && font->emSize > 0)
        return (*font->ascent + *font->descent) / font->emSize * size;
    if (const Player::LineHeight &h = m_player.lineHeight())
        return h(format.font, size);
    return size * 1.15;
}

double EditText::textHeightPx() {
    // Empty text is 0 high, although the layout counts it as one line.
    if (text().empty())
        return 0;
    const int lines = layoutLines().count;
    double leading = 0;
    if (const Value &v = m_newFormat.values[kFormatLeading]; v.isNumber() && std::isfinite(v.number()))
        leading = v.number();
    // Three lines of 13.8 px with leading 2 give 41.4 + 4 = 45.4, rounded to 45; the leading is
    // read from the new-text format, not from the runs.
    return std::round(lines * lineHeightPx() + (lines - 1) * leading);
}

EditText::Lines EditText::layoutLines() {
    // The layout is kept until the text or its format changes; text a variable changed is
    // laid out when next asked for, as text set by script is.
    text();
    if (!m_layoutValid || m_text != m_layoutText)
        relayout(true);
    return m_lines;
}

void EditText::relayout(bool newText) {
    m_lines = measureLines();
    m_layoutText = m_text;
    m_layoutValid = true;
    // Scroll is kept within 1..max(1, count - visible + 1), e.g. 10 lines with 4 visible allow
    // 1..7.
    if (newText)
        scroll = std::clamp(scroll, 1, std::max(1, m_lines.count - m_lines.visible + 1));
}

// Counts lines: one per hard line end, plus those word wrap adds, then how many fit in the box.
EditText::Lines EditText::measureLines() {
    const std::u16string u = avm1::toUtf16(text());
    const Player::TextMeasure &measure = m_player.textMeasure();
    const double size = m_character ? fontSizePx() : format.size;
    auto widthOf = [&](std::u16string_view s) {
        if (measure)
            return measure(format.font, size, s);
        double w = 0;
        for (char16_t c : s)
            w += advanceEm(c) * size;
        return w;
    };
    // Room for text in pixels: a width of 2000 twips gives 100 - 2*2 = 96.
    const double room = width / 20.0 - 2 * kGutterPx;
    // Lives for this call only, so each character of a broken word is measured at most once per
    // layout.
    std::unordered_map<char16_t, double> charWidths; // of the characters of broken words
    Lines out;
    out.count = 0;
    std::size_t start = 0;
    while (start <= u.size()) {
        std::size_t end = start;
        while (end < u.size() && !isLineEnd(u[end]))
            ++end;
        ++out.count;
        if (wordWrap) {
            // Greedy: words go on a line while they fit, each measured once with the space before
            // it; a word wider than a whole line is broken after its last character that fits,
            // and the next word may follow its last piece.
            const std::u16string_view all(u);
            std::size_t pos = start;
            double lineWidth = -1; // no word on the line yet
            while (pos < end) {
                std::size_t wordEnd = pos;
                while (wordEnd < end && u[wordEnd] != u' ')
                    ++wordEnd;
                const double word = widthOf(all.substr(pos, wordEnd - pos));
                if (lineWidth >= 0) {
                    // The unit before the word is its space. At 12 px with the table, "hello"
                    // (24.72) + space (3) + "world" (27.96) gives 55.68, which fits in 96.
                    const double joined = lineWidth + widthOf(all.substr(pos - 1, 1)) + word;
                    if (joined <= room) {
                        lineWidth = joined;
                        pos = std::min(end, wordEnd + 1);
                        continue;
                    }
                    ++out.count;
                }
                lineWidth = word;
                if (word > room) {
                    double piece = 0;
                    // piece > 0 puts at least one character on each line even when it alone is
                    // wider than the room; the count is capped at 100000 to bound the work on huge
                    // text.
                    for (std::size_t k = pos; k < wordEnd && out.count < 100000; ++k) {
                        auto [it, fresh] = charWidths.try_emplace(u[k], 0.0);
                        if (fresh)
                            it->second = widthOf(all.substr(k, 1));
                        const double a = it->second;
                        if (piece > 0 && piece + a > room) {
                            ++out.count;
                            piece = 0;
                        }
                        piece += a;
                    }
                    // The word's last piece is the line's width so far, so the next word may join
                    // it.
                    lineWidth = piece;
                }
                pos = std::min(end, wordEnd + 1);
            }
        }
        // The last line has been counted; without this, text ending at u.size() would loop once
        // more.
        if (end >= u.size() || out.count >= 100000)
            break;
        start = end + 1;
    }
    // At least 1 px so the division below stays finite.
    const double lineHeight = std::max(1.0, lineHeightPx());
    out.visible =
        autoSize ? out.count : std::max(1, static_cast<int>((height / 20.0 - 2 * kGutterPx) / lineHeight));
    return out;
}

int EditText::maxScroll() {
    // 10 lines with 3 visible give 8; text that fits gives 1.
    const Lines l = layoutLines();
    return std::max(1, l.count - l.visible + 1);
}

void EditText::updateLayout() {
    // An auto-sized field lays out again on every read of a display property, which also clamps
    // its scroll.
    if (autoSize)
        relayout(true);
}

int EditText::maxHScroll() {
    // A wrapping field has nothing to scroll sideways.
    if (wordWrap)
        return 0;
    double over = textWidthPx() - (width / 20.0 - 2 * kGutterPx);
    // Overflow in whole pixels, rounded up: widest 110.3 against room 96 gives 15; the small
    // tolerance keeps an overflow that is whole but for rounding error from gaining a pixel.
    return over > 0 ? static_cast<int>(std::ceil(over - 1e-9)) : 0;
}

namespace {
// Order matters: accessor i forwards the name at index i, and hasSpecial accepts every name here.
constexpr const char *kTextProps[] = {"text",
                                      "htmlText",
                                      "html",
                                      "variable",
                                      "border",
                                      "background",
                                      "borderColor",
                                      "backgroundColor",
                                      "textColor",
                                      "multiline",
                                      "wordWrap",
                                      "password",
                                      "selectable",
                                      "type",
                                      "maxChars",
                                      "length",
                                      "scroll",
                                      "maxscroll",
                                      "hscroll",
                                      "maxhscroll",
                                      "bottomScroll",
                                      "autoSize",
                                      "embedFonts",
                                      "textWidth",
                                      "textHeight",
                                      "condenseWhite",
                                      "mouseWheelEnabled",
                                      "restrict",
                                      "styleSheet"};

// Members that take text or objects ask an object for its value first, and drop the answer.
void askValueOf(avm1::Interpreter &vm, const Value &v) {
    // The call is made for what a script's valueOf may do; the value is converted again by the
    // caller.
    if (v.isObject())
        vm.callMethod(v, "valueOf", {});
}

// Flags take a value's truth; an object is asked for its number first, as the player does.
bool fieldFlag(avm1::Interpreter &vm, const Value &v) {
    // The conversion's result is discarded: any object is true.
    if (v.isObject()) {
        vm.toNumber(v);
        return true;
    }
    return vm.toBoolean(v);
}

// The members of a text field as accessors of the class's prototype: each reads or writes the
// field's own member of that name.
template <std::size_t i> Value textGet(avm1::Interpreter &vm, const Value &t, avm1::Args) {
    // A this that is not a text field reads as undefined; the lookup by name goes through
    // getSpecial, so display properties come first.
    Value out;
    avm1::Object *o = t.object();
    if (auto *field = o ? dynamic_cast<EditText *>(o) : nullptr)
        field->getSpecial(vm, kTextProps[i], out);
    return out;
}

template <std::size_t i> Value textSet(avm1::Interpreter &vm, const Value &t, avm1::Args a) {
    avm1::Object *o = t.object();
    if (auto *field = o ? dynamic_cast<EditText *>(o) : nullptr)
        field->setSpecial(vm, kTextProps[i], avm1::arg(a, 0));
    return Value();
}

// Expands to one accessor per name at compile time, each not enumerable nor deletable.
template <std::size_t... i>
constexpr std::array<avm1::Member, sizeof...(i)> textAccessors(std::index_sequence<i...>) {
    return {avm1::accessor(kTextProps[i], textGet<i>, textSet<i>, avm1::kDontEnum | avm1::kDontDelete)...};
}

constexpr auto kTextFieldAccessors = textAccessors(std::make_index_sequence<std::size(kTextProps)>{});
} // namespace

void EditText::defineNatives(avm1::Interpreter &vm, avm1::Object *proto) {
    // The class's members come into being with its first field, as accessors of the prototype.
    if (!proto || proto->findOwn("text"))
        return;
    avm1::defineMembers(vm, proto, kTextFieldAccessors);
}

bool EditText::hasSpecial(std::string_view name) const {
    for (const char *p : kTextProps)
        if (iequals(name, p))
            return true;
    return DisplayObject::hasSpecial(name);
}

bool EditText::getSpecial(avm1::Interpreter &vm, std::string_view name, Value &out) {
    // Display object properties win over a text field name that is also one of them.
    if (DisplayObject::getSpecial(vm, name, out))
        return true;
    if (iequals(name, "text")) {
        // Scripts see the text without markup newlines, while length below counts text() with
        // them.
        out = Value(visibleText());
    } else if (iequals(name, "htmlText")) {
        out = Value(htmlText());
    } else if (iequals(name, "html")) {
        out = Value(html);
    } else if (iequals(name, "variable")) {
        out = m_variable.empty() ? Value::null() : Value(m_variable);
    } else if (iequals(name, "border")) {
        out = Value(border);
    } else if (iequals(name, "background")) {
        out = Value(background);
    } else if (iequals(name, "borderColor")) {
        out = Value(static_cast<double>(borderColor));
    } else if (iequals(name, "backgroundColor")) {
        out = Value(static_cast<double>(backgroundColor));
    } else if (iequals(name, "textColor")) {
        out = Value(static_cast<double>(textColor));
    } else if (iequals(name, "multiline")) {
        out = Value(multiline);
    } else if (iequals(name, "wordWrap")) {
        out = Value(wordWrap);
    } else if (iequals(name, "password")) {
        out = Value(password);
    } else if (iequals(name, "selectable")) {
        out = Value(selectable);
    } else if (iequals(name, "type")) {
        out = Value(input ? "input" : "dynamic");
    } else if (iequals(name, "maxChars")) {
        // 0, no limit, reads as null.
        out = maxChars ? Value(maxChars) : Value::null();
    } else if (iequals(name, "length")) {
        out = Value(static_cast<double>(avm1::stringLength(text(), 6)));
    } else if (iequals(name, "scroll")) {
        out = Value(scroll);
    } else if (iequals(name, "maxscroll")) {
        out = Value(maxScroll());
    } else if (iequals(name, "bottomScroll")) {
        const int visible = layoutLines().visible; // may bring scroll within new text
        // With scroll 5 and 3 visible lines this is 7.
        out = Value(scroll + visible - 1);
    } else if (iequals(name, "hscroll")) {
        out = Value(hscroll);
    } else if (iequals(name, "maxhscroll")) {
        out = Value(maxHScroll());
    } else if (iequals(name, "autoSize")) {
        out = Value(autoSizeMode);
    } else if (iequals(name, "embedFonts")) {
        out = Value(embedFonts);
    } else if (iequals(name, "condenseWhite")) {
        out = Value(condenseWhite);
    } else if (iequals(name, "mouseWheelEnabled")) {
        out = Value(mouseWheelEnabled);
    } else if (iequals(name, "restrict")) {
        out = restrict;
    } else if (iequals(name, "styleSheet")) {
        out = styleSheet;
    } else if (iequals(name, "textWidth")) {
        out = Value(std::round(textWidthPx()));
    } else if (iequals(name, "textHeight")) {
        out = Value(textHeightPx());
    } else {
        return false;
    }
    return true;
}

bool EditText::setSpecial(avm1::Interpreter &vm, std::string_view name, const Value &v) {
    if (DisplayObject::setSpecial(vm, name, v))
        return true;
    if (iequals(name, "text")) {
        // Script text: its newlines become returns.
        setText(nativeString(vm, v));
    } else if (iequals(name, "htmlText")) {
        setHtmlText(nativeString(vm, v));
    } else if (iequals(name, "html")) {
        html = fieldFlag(vm, v);
    } else if (iequals(name, "variable")) {
        askValueOf(vm, v);
        // undefined or null unbinds the field.
        setVariable(v.isNullish() ? std::string() : nativeString(vm, v));
    } else if (iequals(name, "condenseWhite")) {
        condenseWhite = fieldFlag(vm, v);
    } else if (iequals(name, "mouseWheelEnabled")) {
        mouseWheelEnabled = fieldFlag(vm, v);
    } else if (iequals(name, "embedFonts")) {
        embedFonts = fieldFlag(vm, v);
    } else if (iequals(name, "restrict")) {
        // No characters leave a field without a restriction without one.
        if (v.isNullish()) {
            restrict = Value::null();
        } else {
            askValueOf(vm, v);
            const std::string chars = nativeString(vm, v);
            // An empty string keeps a field without a restriction unrestricted; a restricted one
            // takes it.
            if (!chars.empty() || !restrict.isNull())
                restrict = Value(chars);
        }
    } else if (iequals(name, "styleSheet")) {
        askValueOf(vm, v);
        // Only a non-stage object is kept; anything else clears it to undefined.
        styleSheet = v.isObject() && !v.object()->asStage() ? v : Value();
    } else if (iequals(name, "type")) {
        // Only the two names change it, in any case.
        askValueOf(vm, v);
        const std::string t = nativeString(vm, v);
        if (iequals(t, "input") || iequals(t, "dynamic"))
            input = iequals(t, "input");
    } else if (iequals(name, "border")) {
        border = fieldFlag(vm, v);
    } else if (iequals(name, "background")) {
        background = fieldFlag(vm, v);
    } else if (iequals(name, "borderColor")) {
        borderColor = avm1::toUint32(vm.toNumber(v)) & 0xFFFFFF;
    } else if (iequals(name, "backgroundColor")) {
        backgroundColor = avm1::toUint32(vm.toNumber(v)) & 0xFFFFFF;
    } else if (iequals(name, "textColor")) {
        // The colour of all the text and of what is added.
        TextFormatValues colour;
        // Merged into the new-text format so added text has it, and applied over the whole text.
        colour.values[kFormatColor] = Value(static_cast<double>(avm1::toUint32(vm.toNumber(v)) & 0xFFFFFF));
        m_newFormat.merge(colour);
        applyFormat(0, textLength(), colour);
        syncDrawnFormat();
    } else if (iequals(name, "multiline")) {
        multiline = fieldFlag(vm, v);
    } else if (iequals(name, "wordWrap")) {
        wordWrap = fieldFlag(vm, v);
    } else if (iequals(name, "password")) {
        password = fieldFlag(vm, v);
    } else if (iequals(name, "selectable")) {
        selectable = fieldFlag(vm, v);
    } else if (iequals(name, "hscroll")) {
        // Pixels, as a 32-bit integer, within what the text leaves to scroll.
        hscroll = std::clamp(avm1::toInt32(vm.toNumber(v)), 0, maxHScroll());
    } else if (iequals(name, "scroll")) {
        // A line of the text, within what it leaves to scroll; NaN leaves it.
        const double n = vm.toNumber(v);
        if (!std::isnan(n))
            scroll = std::clamp(avm1::toInt32(n), 1, maxScroll());
    } else if (iequals(name, "maxChars")) {
        // Any value but undefined and null is taken as a number twice; 0 is no limit.
        if (v.isNullish()) {
            maxChars = 0;
        } else {
            vm.toNumber(v);
            maxChars = avm1::toInt32(vm.toNumber(v));
        }
    } else if (iequals(name, "autoSize")) {
        // true is "left"; a name other than the three sides (in any case) is "none".
        autoSizeMode = "none";
        if (v.isBoolean()) {
            autoSizeMode = v.boolean() ? "left" : "none";
        } else {
            askValueOf(vm, v);
            // Matches in any case and stores the lower-case name, e.g. "CENTER" becomes "center",
            // "top" becomes "none"; the layout is not refreshed here.
            const std::string mode = nativeString(vm, v);
            for (const char *side : {"left", "center", "right"})
                if (iequals(mode, side))
                    autoSizeMode = side;
        }
        autoSize = autoSizeMode != std::string_view("none");
    } else if (iequals(name, "length") || iequals(name, "maxscroll") || iequals(name, "maxhscroll") ||
               iequals(name, "bottomScroll") || iequals(name, "textWidth") || iequals(name, "textHeight")) {
        // read-only
    } else {
        return false;
    }
    // Each handled name, read-only ones included, marks the player changed.
    m_player.markChanged();
    return true;
}

} // namespace swf::display
