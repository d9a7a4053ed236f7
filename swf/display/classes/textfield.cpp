// The TextField class; its display properties live on the field itself.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"
#include "swf/format/strings.h"

#include "swf/avm1/names.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace swf::display {

using avm1::arg;
using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

namespace {

// Only ASCII letters are raised; other bytes stay as they are.
std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A number is written in the script's number-to-string form and a string as it is; anything else
// gives an empty string.
std::string numberText(const Value &v) {
    if (!v.isNumber())
        return v.isString() ? std::string(v.string()) : std::string();
    return avm1::numberToString(v.number());
}

std::string colourText(const Value &v) {
    // A non-number counts as 0, and the value is masked to 24 bits. Example: 0xFF8000 gives shifts
    // 20, 16, 12, … taking F, F, 8, 0, 0, 0, so "#FF8000".
    const auto rgb = static_cast<std::uint32_t>(v.isNumber() ? v.number() : 0) & 0xFFFFFF;
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "#";
    for (int shift = 20; shift >= 0; shift -= 4)
        out += kHex[(rgb >> shift) & 0xF];
    return out;
}

// Converts to UTF-8 in whole stretches: the plain characters since the last special one are
// written in one piece before each entity. Example: u"a<b" writes "a", then "&lt;", then the tail
// "b".
void escapeInto(std::string &out, std::u16string_view text) {
    std::size_t plain = 0; // start of the characters not written yet
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char *escaped = nullptr;
        switch (text[i]) {
        case u'<':
            escaped = "&lt;";
            break;
        case u'>':
            escaped = "&gt;";
            break;
        case u'&':
            escaped = "&amp;";
            break;
        case u'"':
            escaped = "&quot;";
            break;
        default:
            // Plain characters are not written here; they collect into the next stretch.
            continue;
        }
        out += avm1::fromUtf16(text.substr(plain, i - plain));
        out += escaped;
        plain = i + 1;
    }
    out += avm1::fromUtf16(text.substr(plain));
}

// Only a boolean true counts; a string "true" or the number 1 does not.
bool isTrue(const Value &v) {
    return v.isBoolean() && v.boolean();
}

// The members a FONT tag carries, written in this order as FACE, SIZE and COLOR. sameFont compares
// only these three.
constexpr std::size_t kFontMembers[] = {kFormatFont, kFormatSize, kFormatColor};

// With `over`, only the members that differ from it are written, so a nested FONT repeats nothing
// its outer FONT already says. Without it, all three are written.
std::string fontAttributes(const TextFormatValues &f, const TextFormatValues *over) {
    std::string out;
    for (std::size_t m : kFontMembers) {
        const Value &v = f.values[m];
        if (over && sameMember(v, over->values[m]))
            continue;
        if (m == kFormatFont)
            out += " FACE=\"" + (v.isString() ? std::string(v.string()) : std::string()) + "\"";
        else if (m == kFormatSize)
            out += " SIZE=\"" + numberText(v) + "\"";
        else
            out += " COLOR=\"" + colourText(v) + "\"";
    }
    return out;
}

bool sameFont(const TextFormatValues &a, const TextFormatValues &b) {
    for (std::size_t m : kFontMembers)
        if (!sameMember(a.values[m], b.values[m]))
            return false;
    return true;
}

// One paragraph: [start, end) of the text, its runs' formats looked up by position.
// The run holding a position, walked along the text once.
struct RunCursor {
    // `run` is the index of the current run and `runStart` is the text offset where it begins. The
    // cursor is kept across paragraphs, so the runs are walked once over the whole text.
    std::size_t run = 0, runStart = 0;
};

// Positions must rise from call to call, because the cursor only moves forward.
void paragraphToHtml(std::string &out, std::u16string_view text, const std::vector<TextRun> &runs,
                     std::size_t start, std::size_t end, RunCursor &cursor) {
    std::size_t &run = cursor.run, &runStart = cursor.runStart;
    auto formatAt = [&](std::size_t pos) -> const TextFormatValues & {
        // Moves on while the current run ends at or before pos, but never past the last run.
        // Example: runs of lengths 3 and 5 with pos 3: 0+3 <= 3, so it moves to run 1 with
        // runStart 3.
        while (run + 1 < runs.size() && runStart + runs[run].length <= pos) {
            runStart += runs[run].length;
            ++run;
        }
        return runs[run].format;
    };
    const TextFormatValues &first = formatAt(start);
    std::string textFormat;
    const std::pair<std::size_t, const char *> kBlock[] = {{kFormatLeftMargin, "LEFTMARGIN"},
                                                           {kFormatRightMargin, "RIGHTMARGIN"},
                                                           {kFormatIndent, "INDENT"},
                                                           {kFormatBlockIndent, "BLOCKINDENT"},
                                                           {kFormatLeading, "LEADING"}};
    // Only nonzero numbers are written; zero and non-numbers leave the attribute out.
    for (const auto &[m, name] : kBlock)
        if (const Value &v = first.values[m]; v.isNumber() && v.number() != 0)
            textFormat += std::string(" ") + name + "=\"" + numberText(v) + "\"";
    if (!first.tabStops.empty()) {
        std::string stops;
        // The stops are joined with commas, such as {10, 40} giving "10,40".
        for (std::int32_t t : first.tabStops)
            stops += (stops.empty() ? "" : ",") + std::to_string(t);
        textFormat += " TABSTOPS=\"" + stops + "\"";
    }
    if (!textFormat.empty())
        out += "<TEXTFORMAT" + textFormat + ">";
    // A bullet paragraph is written as LI in place of P, so it carries no ALIGN.
    const bool bullet = isTrue(first.values[kFormatBullet]);
    if (bullet) {
        out += "<LI>";
    } else {
        const Value &align = first.values[kFormatAlign];
        out += "<P ALIGN=\"" + upper(align.isString() ? std::string(align.string()) : std::string("left")) +
               "\">";
    }
    // LETTERSPACING and KERNING are always written as 0, whatever the format holds.
    out += "<FONT" + fontAttributes(first, nullptr) + " LETTERSPACING=\"0\" KERNING=\"0\">";
    // Open FONT elements after the paragraph's own: each with the whole font in force inside it.
    std::vector<TextFormatValues> fonts{first};
    // Each stretch ends at the end of the current run or of the paragraph, whichever comes first.
    std::size_t pos = start;
    while (pos < end) {
        const TextFormatValues &f = formatAt(pos);
        const std::size_t stretchEnd = std::min(end, runStart + runs[run].length);
        // When the font changes and an open FONT already matches, the FONTs opened after it are
        // closed to return to it. Otherwise a new FONT opens inside the last one. Example: fonts
        // [A, B] and a stretch in A give keep = 1, so one </FONT> is written.
        if (!sameFont(f, fonts.back())) {
            std::size_t keep = fonts.size();
            while (keep > 0 && !sameFont(f, fonts[keep - 1]))
                --keep;
            if (keep > 0) {
                for (; fonts.size() > keep; fonts.pop_back())
                    out += "</FONT>";
            } else {
                out += "<FONT" + fontAttributes(f, &fonts.back()) + ">";
                fonts.push_back(f);
            }
        }
        const std::string url =
            f.values[kFormatUrl].isString() ? std::string(f.values[kFormatUrl].string()) : std::string();
        const bool bold = isTrue(f.values[kFormatBold]), italic = isTrue(f.values[kFormatItalic]),
                   underline = isTrue(f.values[kFormatUnderline]);
        if (!url.empty()) {
            const Value &target = f.values[kFormatTarget];
            out += "<A HREF=\"" + url + "\" TARGET=\"" +
                   (target.isString() ? std::string(target.string()) : std::string()) + "\">";
        }
        if (bold)
            out += "<B>";
        if (italic)
            out += "<I>";
        if (underline)
            out += "<U>";
        escapeInto(out, text.substr(pos, stretchEnd - pos));
        if (underline)
            out += "</U>";
        if (italic)
            out += "</I>";
        if (bold)
            out += "</B>";
        if (!url.empty())
            out += "</A>";
        pos = stretchEnd;
    }
    // Closes every FONT still open, the paragraph's own included.
    for (std::size_t i = 0; i < fonts.size(); ++i)
        out += "</FONT>";
    out += bullet ? "</LI>" : "</P>";
    if (!textFormat.empty())
        out += "</TEXTFORMAT>";
}

bool isLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// The value of an attribute in the text of a tag, or nullopt.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
    // Attribute names match without regard to case, and values are kept as written; the first
    // match wins.
    std::size_t i = 0;
    // Skip the tag's name.
    while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])))
        ++i;
    while (i < tag.size()) {
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        const std::size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        const std::string_view attr = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        // An attribute with no '=' after its name is passed over.
        if (i >= tag.size() || tag[i] != '=') {
            if (i == nameStart)
                ++i;
            continue;
        }
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        std::string value;
        // A quoted value runs to the matching quote, or to the end of the tag when that quote
        // never comes, so face='Arial Black' keeps its space. An unquoted value stops at the next
        // white space.
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            const char quote = tag[i++];
            const std::size_t close = tag.find(quote, i);
            const std::size_t stop = close == std::string_view::npos ? tag.size() : close;
            value = std::string(tag.substr(i, stop - i));
            i = stop + 1;
        } else {
            const std::size_t valueStart = i;
            while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])))
                ++i;
            value = std::string(tag.substr(valueStart, i - valueStart));
        }
        if (avm1::iequals(attr, name))
            return value;
    }
    return std::nullopt;
}

// &name; at the start of `s`: the character and the length taken, or 0 when it is none.
std::size_t entity(std::string_view s, std::u16string &out) {
    // The ';' must be at most 10 characters after the '&'. Example: "&amp;x" finds semi 4 and
    // takes 5 characters.
    const std::size_t semi = s.substr(0, 12).find(';');
    if (semi == std::string_view::npos || semi > 10)
        return 0;
    const std::string_view name = s.substr(1, semi - 1);
    char16_t c = 0;
    if (name == "lt")
        c = u'<';
    else if (name == "gt")
        c = u'>';
    else if (name == "amp")
        c = u'&';
    else if (name == "quot")
        c = u'"';
    else if (name == "apos")
        c = u'\'';
    else if (name == "nbsp")
        c = 0xA0;
    else if (name.size() > 1 && name[0] == '#') {
        // A numeric reference is decimal, or hexadecimal after x or X, with 1 to 6 digits. strtol
        // must use them all and give 1 to 0xFFFF. Example: "&#x41;" gives 'A'.
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty() || digits.size() > 6)
            return 0;
        char *stop = nullptr;
        const long code = std::strtol(digits.c_str(), &stop, hex ? 16 : 10);
        if (*stop || code <= 0 || code > 0xFFFF)
            return 0;
        c = static_cast<char16_t>(code);
    } else {
        return 0;
    }
    out += c;
    // The length taken counts the '&' and the ';'.
    return semi + 1;
}

} // namespace

// Each CR or LF ends a paragraph, and all paragraphs share one cursor. The do-while writes at
// least one paragraph, even for empty text. Example: "ab\r" gives one paragraph, because start
// reaches 3, the size. "ab\rc" gives two.
std::string runsToHtml(std::u16string_view text, const std::vector<TextRun> &runs) {
    std::string out;
    if (runs.empty())
        return out;
    std::size_t start = 0;
    RunCursor cursor;
    do {
        std::size_t end = start;
        while (end < text.size() && !isLineEnd(text[end]))
            ++end;
        paragraphToHtml(out, text, runs, start, end, cursor);
        start = end + 1;
    } while (start < text.size());
    return out;
}

// Reads an HTML subset into text and runs, starting from the format `start`. A stack of open
// elements holds the format in force inside each one, and text is appended in the innermost
// format. On return, `end` holds the format still in force after the last tag, which counts any
// elements left unclosed.
void htmlToRuns(std::string_view html, const TextFormatValues &start, bool condenseWhite,
                std::u16string &text, std::vector<TextRun> &runs, TextFormatValues &end) {
    text.clear();
    runs.clear();
    // Open elements: each tag's name, what it sets and the format in force inside it.
    struct Open {
        std::string name;
        TextFormatValues sets;
        TextFormatValues format;
    };
    // Past 64 open elements, new ones are not pushed; their closing tags find no match and are
    // ignored.
    constexpr std::size_t kMaxOpen = 64;
    std::vector<Open> open;
    auto current = [&]() -> const TextFormatValues & { return open.empty() ? start : open.back().format; };
    // Closes the element at `at` and those opened inside it, but for the blocks `keep` names,
    // which stay open with what they set.
    auto closeFrom = [&](std::size_t at, bool (*keep)(const std::string &)) {
        // Kept elements are pushed back above what remains. Each gets its format again from the
        // new current one plus its own `sets`, so styles of the closed elements no longer reach
        // them.
        std::vector<Open> kept;
        for (std::size_t k = at + 1; k < open.size(); ++k)
            if (keep(open[k].name))
                kept.push_back(std::move(open[k]));
        open.resize(at);
        for (Open &o : kept) {
            o.format = current();
            o.format.merge(o.sets);
            open.push_back(std::move(o));
        }
    };
    auto atLineStart = [&] { return text.empty() || text.back() == u'\r' || text.back() == u'\n'; };
    // The last run grows when every member and the tab stops match; otherwise a new run starts.
    auto appendIn = [&](std::u16string_view chars, const TextFormatValues &b) {
        if (chars.empty())
            return;
        text += chars;
        if (!runs.empty() && [&] {
                const TextFormatValues &a = runs.back().format;
                for (std::size_t m = 0; m < kFormatMembers; ++m)
                    if (!sameMember(a.values[m], b.values[m]))
                        return false;
                return a.tabStops == b.tabStops;
            }())
            runs.back().length += chars.size();
        else
            runs.push_back({chars.size(), b});
    };
    auto append = [&](std::u16string_view chars) { appendIn(chars, current()); };
    std::size_t i = 0;
    // Text collects as UTF-8 until a tag or entity comes, then it is converted in one piece.
    std::string pending; // text since the last tag, UTF-8
    // A stretch of text between tags that is only white space is dropped.
    auto flush = [&] {
        if (pending.find_first_not_of(" \t\r\n") != std::string::npos)
            append(avm1::toUtf16(pending));
        pending.clear();
    };
    while (i < html.size()) {
        const char c = html[i];
        if (c == '&') {
            std::u16string ch;
            // The pending text is written first so the order stays right. An '&' that starts no
            // known entity falls through as a plain character.
            if (const std::size_t n = entity(html.substr(i), ch)) {
                flush();
                append(ch);
                i += n;
                continue;
            }
        }
        if (c != '<') {
            const bool white = c == ' ' || c == '\t' || c == '\r' || c == '\n';
            // Condensed, each stretch of white space is one space.
            if (condenseWhite && white) {
                // A space is added only when pending does not already end in one. Example: "a \n\t
                // b" gives "a b".
                if (pending.empty() || pending.back() != ' ')
                    pending += ' ';
            } else {
                // A newline in markup ends a line; a return breaks it without a character
                // of the text.
                pending += c == '\n' ? '\r' : c == '\r' ? '\n' : c;
            }
            ++i;
            continue;
        }
        flush();
        // A comment is skipped to its "-->". Left unclosed, it takes the rest of the markup.
        if (html.substr(i, 4) == "<!--") {
            const std::size_t close = html.find("-->", i + 4);
            i = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        const std::size_t close = html.find('>', i);
        // A '<' with no '>' ends the reading; the rest of the markup is dropped.
        if (close == std::string_view::npos)
            break;
        std::string_view tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool closing = !tag.empty() && tag[0] == '/';
        if (closing)
            tag.remove_prefix(1);
        // The name stops at white space or '/', so "<br/>" reads as "br".
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd])) &&
               tag[nameEnd] != '/')
            ++nameEnd;
        const std::string name = format::asciiLower(tag.substr(0, nameEnd));
        const bool paragraph = name == "p" || name == "li";
        if (closing) {
            // A paragraph closes the outermost one open, with the text styles opened inside
            // it; list items and text formats inside stay open. Other elements close the
            // innermost of their name, with what was opened inside it.
            std::size_t at = open.size();
            if (name == "p") {
                at = 0;
                while (at < open.size() && open[at].name != "p")
                    ++at;
            } else {
                while (at > 0 && open[at - 1].name != name)
                    --at;
                // `at` becomes the index of the match, or open.size() when there is none, and an
                // unmatched closing tag is ignored.
                at = at == 0 ? open.size() : at - 1;
            }
            if (at == open.size())
                continue;
            // It is copied before the stack shrinks, because closeFrom and resize destroy
            // open[at].
            const TextFormatValues sets = open[at].sets;
            if (name == "p")
                closeFrom(at, [](const std::string &n) { return n == "li" || n == "textformat"; });
            else if (name == "li")
                closeFrom(at, [](const std::string &n) { return n == "textformat"; });
            else
                open.resize(at);
            // A paragraph ends its line with what it set itself, in the format that stays open.
            if (paragraph) {
                TextFormatValues end = current();
                end.merge(sets);
                // Example: "<p align='center'>x</p>" with nothing else open: current() is `start`
                // again, and merged with center it gives the "\r" the paragraph's alignment.
                appendIn(u"\r", end);
            }
            continue;
        }
        // BR and TAB add a character in the current format and are never pushed.
        if (name == "br") {
            append(u"\r");
            continue;
        }
        if (name == "tab") {
            append(u"\t");
            continue;
        }
        // A list item starts a line of its own.
        if (name == "li" && !atLineStart())
            append(u"\r");
        // Unknown elements are dropped, and their content is appended in the format around them.
        if (name != "b" && name != "i" && name != "u" && name != "font" && name != "a" && !paragraph &&
            name != "textformat")
            continue;
        if (open.size() >= kMaxOpen)
            continue;
        TextFormatValues f;
        if (name == "b")
            f.values[kFormatBold] = Value(true);
        else if (name == "i")
            f.values[kFormatItalic] = Value(true);
        else if (name == "u")
            f.values[kFormatUnderline] = Value(true);
        else if (name == "li")
            f.values[kFormatBullet] = Value(true);
        // Only the four known alignments are kept, stored in lowercase whatever case is written.
        if (name == "p")
            if (auto a = attribute(tag, "align"))
                for (const char *known : {"left", "center", "right", "justify"})
                    if (avm1::iequals(*a, known))
                        f.values[kFormatAlign] = Value(known);
        if (name == "font") {
            if (auto a = attribute(tag, "face"))
                f.values[kFormatFont] = Value(*a);
            if (auto a = attribute(tag, "size")) {
                char *stop = nullptr;
                const double size = std::strtod(a->c_str(), &stop);
                if (stop != a->c_str() && std::isfinite(size))
                    f.values[kFormatSize] = Value(std::clamp(std::trunc(size), 0.0, 10000.0));
            }
            if (auto a = attribute(tag, "color"); a && !a->empty() && (*a)[0] == '#') {
                char *stop = nullptr;
                // strtoul reads as many hexadecimal digits as it can, so "#" alone gives 0.
                // Example: "#FF0000" gives 0xFF0000. The result is masked to 24 bits.
                const unsigned long rgb = std::strtoul(a->c_str() + 1, &stop, 16);
                f.values[kFormatColor] = Value(static_cast<double>(rgb & 0xFFFFFF));
            }
        }
        if (name == "a") {
            if (auto a = attribute(tag, "href"))
                f.values[kFormatUrl] = Value(*a);
            if (auto a = attribute(tag, "target"))
                f.values[kFormatTarget] = Value(*a);
        }
        if (name == "textformat") {
            const std::pair<const char *, std::size_t> kBlock[] = {{"leftmargin", kFormatLeftMargin},
                                                                   {"rightmargin", kFormatRightMargin},
                                                                   {"indent", kFormatIndent},
                                                                   {"blockindent", kFormatBlockIndent},
                                                                   {"leading", kFormatLeading}};
            for (const auto &[attr, m] : kBlock)
                if (auto a = attribute(tag, attr)) {
                    char *stop = nullptr;
                    const double n = std::strtod(a->c_str(), &stop);
                    if (stop != a->c_str() && std::isfinite(n))
                        f.values[m] = Value(std::clamp(std::trunc(n), -10000.0, 10000.0));
                }
        }
        // The format inside is the outer format with this tag's own values laid over it.
        TextFormatValues inside = current();
        inside.merge(f);
        open.push_back({name, std::move(f), std::move(inside)});
    }
    // Text after the last tag is written too.
    flush();
    end = current();
}

void Player::installTextFieldClass() {
    Interpreter &vm = *m_vm;
    avm1::Prototypes &P = vm.protos();
    P.textField = vm.newObject();
    // The constructor returns `this` unchanged; the prototype is kept in the interpreter's table
    // as P.textField.
    vm.defineClass("TextField", P.textField, [](Interpreter &, const Value &t, Args) { return t; });
    static constexpr avm1::Member kMembers[] = {
        displayMethod("removeTextField",
                      [](Interpreter &vm, const Value &t, Args) {
                          // Only a text field goes, even when the method is borrowed by a clip.
                          DisplayObject *d = thisDisplay(vm, t);
                          // Only a field with a parent, at depth 16384 or more, is removed; any
                          // other call does nothing.
                          if (d && d->isTextField() && d->parent() && d->depth() >= 16384)
                              d->parent()->removeChildAt(d->depth());
                          return Value();
                      }),
        displayMethod("getDepth",
                      [](Interpreter &vm, const Value &t, Args) {
                          DisplayObject *d = thisDisplay(vm, t);
                          // Undefined when the value is no live display object.
                          return d ? Value(depthToScript(d->depth())) : Value();
                      }),
        displayMethod("replaceSel", ignoreCall),
    };
    avm1::defineMembers(vm, P.textField, kMembers);
}

} // namespace swf::display
