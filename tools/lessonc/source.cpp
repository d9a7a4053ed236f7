/*
 * Parses the line-based lesson source into a Lesson of pages and their elements, reporting each
 * error as a LessonError with the file and line. run splits the text into lines, checks each is
 * UTF-8, skips // comments and dispatches: lines inside an open @figure go to figureLine, lines
 * starting with @ to command, all others to textLine. The parser remembers the indexes of the
 * paragraph, table and figure that later lines extend, an @anim waiting for the next element and
 * @table options waiting for the first row; blank lines and commands close the open paragraph, and
 * most commands the table. After the last line run checks the lesson as a whole.
 */
#include "tools/lessonc/source.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace lessonc {

// The message reads file:line: what, with the line part left out when line is 0 or below, as for
// errors about the whole file.
LessonError::LessonError(std::string file, int line, const std::string &what)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what),
      m_file(std::move(file)), m_line(line), m_what(what) {}

namespace {

// Decodes UTF-8; returns false on a malformed sequence.
bool decodeUtf8(const std::string &s, std::u32string &out) {
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // n counts continuation bytes from the lead byte's top bits: 0xxxxxxx gives 0, 110xxxxx 1,
        // 1110xxxx 2, 11110xxx 3; any other lead is malformed.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Fails when the continuation bytes would run past the end; a two-byte lead as the last
        // byte has i + 1 >= size.
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size() + (n == 0 ? 1 : 0))
            return false;
        // 0x3F >> n keeps the payload bits of the lead: 5 for two-byte, 4 for three-byte, 3 for
        // four-byte sequences.
        char32_t cp = n == 0 ? c : c & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (a two-byte encoding of a value below 0x80), values past U+10FFFF
        // and surrogates.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

std::string trim(const std::string &s) {
    // Only space, tab and CR count as blanks here.
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool startsWith(const std::string &s, const std::string &p) {
    return s.compare(0, p.size(), p) == 0;
}

// Splits off whitespace-separated words; `rest` keeps the text after the words taken.
struct Words {
    std::string rest;
    explicit Words(std::string s) : rest(trim(s)) {}
    bool empty() const { return rest.empty(); }
    std::string next() {
        std::size_t e = rest.find_first_of(" \t");
        std::string w = rest.substr(0, e);
        // The remainder is trimmed again, so runs of blanks between words are skipped.
        rest = e == std::string::npos ? std::string() : trim(rest.substr(e));
        return w;
    }
    // The next word without taking it; empty when nothing is left.
    std::string peek() const { return rest.substr(0, rest.find_first_of(" \t")); }
};

const std::map<std::string, Color> &namedColors() {
    static const std::map<std::string, Color> k = {
        {"black", {0, 0, 0}},          {"white", {255, 255, 255}}, {"red", {214, 48, 39}},
        {"green", {46, 139, 64}},      {"blue", {36, 99, 196}},    {"yellow", {250, 204, 21}},
        {"orange", {240, 130, 30}},    {"purple", {128, 72, 180}}, {"gray", {128, 128, 128}},
        {"grey", {128, 128, 128}},     {"brown", {150, 90, 40}},   {"pink", {240, 120, 160}},
        {"sky", {120, 190, 240}},      {"navy", {30, 50, 110}},    {"lightgray", {220, 220, 220}},
        {"transparent", {0, 0, 0, 0}},
    };
    return k;
}

class Parser {
public:
    // The source's directory, or . when the path has no slash, is kept with the lesson for looking
    // up pictures.
    Parser(std::string file) : m_file(std::move(file)) {
        m_lesson.file = m_file;
        std::size_t slash = m_file.find_last_of('/');
        m_lesson.dir = slash == std::string::npos ? std::string(".") : m_file.substr(0, slash);
    }

    Lesson run(const std::string &text);

private:
    // Every error uses the current m_line, so code reporting an earlier line sets m_line first.
    [[noreturn]] void fail(const std::string &what) const { throw LessonError(m_file, m_line, what); }

    double number(const std::string &w, const char *what) const {
        char *end = nullptr;
        double v = std::strtod(w.c_str(), &end);
        // The whole word must parse: "3px" stops strtod at p and is refused, as are an empty word,
        // inf and nan.
        if (w.empty() || *end != 0 || !std::isfinite(v))
            fail(std::string("expected a number for ") + what + ", found \"" + w + "\"");
        return v;
    }
    int integer(const std::string &w, const char *what, int lo, int hi) const {
        double v = number(w, what);
        // integer("2.5", what, 0, 10) fails as not whole, and "11" fails as above hi.
        if (v != std::floor(v) || v < lo || v > hi)
            fail(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi) + ", found \"" + w + "\"");
        return static_cast<int>(v);
    }
    double positive(const std::string &w, const char *what) const {
        double v = number(w, what);
        if (v <= 0)
            fail(std::string(what) + " must be greater than 0");
        return v;
    }
    Color color(const std::string &s) const {
        auto c = parseColor(s);
        if (!c)
            fail("unknown colour \"" + s + "\" (use a name such as red or #rrggbb)");
        return *c;
    }
    Fill fill(const std::string &s) const;
    Stroke stroke(const std::string &s) const;
    // Splits at the first comma only: "3,4" gives (3, 4), while "3,4,5" fails because "4,5" is no
    // number.
    std::pair<double, double> pair(const std::string &s, const char *what) const {
        std::size_t comma = s.find(',');
        if (comma == std::string::npos)
            fail(std::string("expected x,y for ") + what + ", found \"" + s + "\"");
        return {number(s.substr(0, comma), what), number(s.substr(comma + 1), what)};
    }
    // Comma-separated items, each trimmed; an empty string gives no items and a trailing comma
    // adds no empty one.
    std::vector<std::string> list(const std::string &s) const {
        std::vector<std::string> out;
        std::stringstream ss(s);
        std::string item;
        while (std::getline(ss, item, ','))
            out.push_back(trim(item));
        return out;
    }
    std::u32string utf32(const std::string &s) const {
        std::u32string out;
        if (!decodeUtf8(s, out))
            fail("the line is not valid UTF-8");
        return out;
    }
    std::vector<Span> spans(const std::string &s) const;
    Anim anim(Words &w) const;
    void style(const std::string &key, const std::string &value, TextStyle &st, bool &known) const;

    // Page content before the first @page fails here.
    Page &page(const char *what) {
        if (m_lesson.pages.empty())
            fail(std::string(what) + " before the first @page");
        return m_lesson.pages.back();
    }
    // Stamps the element with the current line and hands it the waiting @anim, which is then used
    // up.
    void addElement(Element e) {
        Page &p = page("page content");
        e.line = m_line;
        if (m_pendingAnim) {
            e.anim = *m_pendingAnim;
            m_pendingAnim.reset();
        }
        p.elements.push_back(std::move(e));
    }
    void endParagraph() { m_paragraph = kNone; }
    void endTable() { m_table = kNone; }

    void command(const std::string &line);
    void figureLine(const std::string &line);
    void textLine(const std::string &line);

    std::string m_file;
    int m_line = 0;
    Lesson m_lesson;
    static constexpr std::size_t kNone = std::size_t(-1);
    // Elements of the current page that later lines extend, by index.
    std::size_t m_paragraph = kNone; // paragraph that further text lines join
    std::size_t m_table = kNone;     // table that further | rows join
    std::size_t m_figure = kNone;    // open @figure block
    // Indexes into the last page's elements; @page closes the paragraph and table, so they never
    // point into an earlier page.
    Element &current(std::size_t i) { return m_lesson.pages.back().elements[i]; }
    int m_figureLine = 0;
    // An @anim waiting for the element after it; m_pendingAnimLine is where it was written, for
    // errors.
    std::optional<Anim> m_pendingAnim;
    int m_pendingAnimLine = 0;
    // Options of an @table, held until the first | row starts the table with them.
    std::optional<Element> m_tableOptions;
    int m_numbered = 0;
};

// "none" keeps the default Fill; linear(a,b[,angle]) and radial(a,b) give gradients; anything else
// must be one solid colour.
Fill Parser::fill(const std::string &s) const {
    Fill f;
    if (s == "none")
        return f;
    for (const char *kind : {"linear(", "radial("}) {
        if (startsWith(s, kind)) {
            if (s.back() != ')')
                fail("missing ) in fill \"" + s + "\"");
            // Both prefixes are seven characters, so this is the text between the parentheses:
            // "linear(red,blue,90)" gives red, blue and 90.
            auto parts = list(s.substr(7, s.size() - 8));
            bool linear = kind[0] == 'l';
            if (parts.size() < 2 || parts.size() > (linear ? 3u : 2u))
                fail(std::string("a ") + (linear ? "linear" : "radial") + " fill takes " +
                     (linear ? "two colours and an optional angle" : "two colours") + ": \"" + s + "\"");
            f.kind = linear ? Fill::Kind::Linear : Fill::Kind::Radial;
            f.a = color(parts[0]);
            f.b = color(parts[1]);
            if (parts.size() == 3)
                f.angle = number(parts[2], "the gradient angle");
            return f;
        }
    }
    f.kind = Fill::Kind::Solid;
    f.a = color(s);
    return f;
}

Stroke Parser::stroke(const std::string &s) const {
    Stroke st;
    if (s == "none")
        return st;
    // "red,2" is red with width 2; "red" alone keeps the default width.
    auto parts = list(s);
    if (parts.empty() || parts.size() > 2)
        fail("a line takes a colour and an optional width: \"" + s + "\"");
    st.on = true;
    st.color = color(parts[0]);
    if (parts.size() == 2)
        st.width = positive(parts[1], "the line width");
    return st;
}

// Splits a line into runs at each **, toggling emphasis, and turns tabs into spaces: "a **b** c"
// gives "a " plain, "b" emphasised and " c" plain.
std::vector<Span> Parser::spans(const std::string &s) const {
    std::vector<Span> out;
    std::u32string text = utf32(s);
    bool emphasis = false;
    std::u32string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'*' && i + 1 < text.size() && text[i + 1] == U'*') {
            if (!cur.empty())
                out.push_back({cur, emphasis});
            cur.clear();
            emphasis = !emphasis;
            ++i;
            continue;
        }
        if (text[i] == U'\t')
            cur.push_back(U' ');
        else
            cur.push_back(text[i]);
    }
    // Emphasis may not cross a line, so the last run is always plain.
    if (emphasis)
        fail("** opens an emphasis that is not closed on this line");
    if (!cur.empty())
        out.push_back({cur, false});
    return out;
}

// Reads key=value words to the end of the line; a word without = gets an empty value, which the
// number and list checks then refuse.
Anim Parser::anim(Words &w) const {
    Anim a;
    while (!w.empty()) {
        std::string word = w.next();
        std::size_t eq = word.find('=');
        std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (key == "fade")
            a.fadeFrames = integer(value, "fade", 1, 600);
        else if (key == "delay")
            a.delay = integer(value, "delay", 0, 600);
        else if (key == "move") {
            auto parts = list(value);
            if (parts.size() != 3)
                fail("move takes dx,dy,frames: \"" + word + "\"");
            a.dx = number(parts[0], "move dx");
            a.dy = number(parts[1], "move dy");
            a.moveFrames = integer(parts[2], "move frames", 1, 600);
        } else
            fail("unknown @anim option \"" + word + "\" (fade=, move=, delay=)");
    }
    if (!a.any())
        fail("@anim needs fade=frames or move=dx,dy,frames");
    return a;
}

// known reports whether key was size, color or align, so callers can go on to try their own keys.
void Parser::style(const std::string &key, const std::string &value, TextStyle &st, bool &known) const {
    known = true;
    if (key == "size")
        st.size = positive(value, "size");
    else if (key == "color")
        st.color = color(value);
    else if (key == "align") {
        if (value == "left")
            st.align = Align::Left;
        else if (value == "center")
            st.align = Align::Center;
        else if (value == "right")
            st.align = Align::Right;
        else
            fail("align must be left, center or right, found \"" + value + "\"");
    } else
        known = false;
}

Lesson Parser::run(const std::string &text) {
    std::string line;
    std::size_t pos = 0;
    // A UTF-8 byte order mark at the start is skipped.
    if (startsWith(text, "\xEF\xBB\xBF"))
        pos = 3;
    // The <= reads the text after the last newline, even when empty, as a final line; setting pos
    // to size + 1 ends the loop.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++m_line;
        // CRLF line ends lose their CR.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::u32string check;
        if (!decodeUtf8(line, check))
            fail("the line is not valid UTF-8");
        std::string t = trim(line);
        // Comment lines are skipped everywhere, inside figures too, and do not close a paragraph
        // or table.
        if (startsWith(t, "//"))
            continue;
        // Inside a figure every line, blank or @ lines included, goes to figureLine until @end.
        if (m_figure != kNone) {
            figureLine(t);
            continue;
        }
        if (t.empty()) {
            endParagraph();
            endTable();
            continue;
        }
        if (t[0] == '@')
            command(t);
        else
            textLine(t);
    }
    m_line = m_figureLine;
    if (m_figure != kNone)
        fail("@figure is not closed by @end");
    m_line = 0;
    if (!m_lesson.number)
        fail("the lesson has no @lesson number");
    if (m_lesson.title.empty())
        fail("the lesson has no @title");
    if (m_lesson.pages.empty())
        fail("the lesson has no @page");
    for (const Page &p : m_lesson.pages)
        if (p.caption.empty()) {
            m_line = p.line;
            fail("the page has no @caption");
        }
    if (m_pendingAnim) {
        m_line = m_pendingAnimLine;
        fail("@anim is followed by nothing to animate");
    }
    return std::move(m_lesson);
}

void Parser::command(const std::string &t) {
    Words w(t.substr(1));
    std::string cmd = w.next();
    endParagraph();
    if (cmd != "table")
        endTable();
    if (cmd != "numbered")
        m_numbered = 0;
    // A waiting @anim must be followed by an element, and these commands create none.
    if (m_pendingAnim && (cmd == "page" || cmd == "caption" || cmd == "flow" || cmd == "anim"))
        fail("@anim must be followed by the element it animates");
    if (cmd == "lesson") {
        if (!m_lesson.pages.empty())
            fail("@lesson belongs before the first @page");
        // "@lesson 12" sets number 12; it must be whole and within 0..65535.
        m_lesson.number = integer(w.next(), "the lesson number", 0, 65535);
        if (!w.empty())
            fail("@lesson takes one number");
    } else if (cmd == "title") {
        if (!m_lesson.pages.empty())
            fail("@title belongs before the first @page");
        if (w.empty())
            fail("@title needs the lesson's title");
        utf32(w.rest);
        m_lesson.title = w.rest;
        m_lesson.titleLine = m_line;
    } else if (cmd == "theme") {
        std::string name = w.next();
        if (name != "blue" && name != "green" && name != "orange" && name != "purple" && name != "red")
            fail("unknown theme \"" + name + "\" (blue, green, orange, purple, red)");
        m_lesson.theme = name;
    } else if (cmd == "font") {
        if (w.empty())
            fail("@font needs a name (wqy, uming) or a font file");
        m_lesson.font = w.rest;
    } else if (cmd == "page") {
        Page p;
        p.line = m_line;
        // A page starts with a background of alpha 0 until @background sets one.
        p.background.a = 0;
        m_lesson.pages.push_back(std::move(p));
        // Text after @page becomes the first caption line; each @caption appends another.
        if (!w.empty())
            m_lesson.pages.back().caption.push_back(w.rest);
    } else if (cmd == "caption") {
        Page &p = page("@caption");
        utf32(w.rest);
        p.caption.push_back(w.rest);
    } else if (cmd == "narration") {
        Page &p = page("@narration");
        if (!p.narration.empty())
            fail("a page has one @narration");
        // Exactly one word, the MP3 file name, is accepted.
        p.narration = w.next();
        if (p.narration.empty() || !w.empty())
            fail("@narration takes the name of one MP3 file");
        p.narrationLine = m_line;
    } else if (cmd == "background") {
        page("@background").background = color(w.next());
    } else if (cmd == "text") {
        Element e;
        e.kind = Element::Kind::Paragraph;
        while (!w.empty() && w.peek().find('=') != std::string::npos) {
            std::string word = w.next();
            std::size_t eq = word.find('=');
            bool known;
            style(word.substr(0, eq), word.substr(eq + 1), e.style, known);
            if (!known)
                fail("unknown @text option \"" + word + "\" (size=, color=, align=)");
        }
        if (w.empty())
            fail("@text needs some text");
        e.spans = spans(w.rest);
        addElement(std::move(e));
    } else if (cmd == "space") {
        Element e;
        e.kind = Element::Kind::Space;
        e.v = {number(w.next(), "the space")};
        addElement(std::move(e));
    } else if (cmd == "flow") {
        Element e;
        e.kind = Element::Kind::Flow;
        std::string x = w.next(), y = w.next(), width = w.next();
        e.v = {number(x, "flow x"), number(y, "flow y"), positive(width, "flow width")};
        if (!w.empty())
            fail("@flow takes x y width");
        // Added without addElement; a waiting @anim was already refused above.
        page("@flow").elements.push_back(std::move(e));
        page("@flow").elements.back().line = m_line;
    } else if (cmd == "figure" || cmd == "picture") {
        Element e;
        bool figure = cmd == "figure";
        e.kind = figure ? Element::Kind::Figure : Element::Kind::Picture;
        if (figure) {
            std::string a = w.next(), b = w.next();
            e.width = positive(a, "the figure width");
            e.height = positive(b, "the figure height");
        } else {
            e.file = w.next();
            if (e.file.empty())
                fail("@picture needs a file name");
        }
        // Remaining words are key=value options: at=x,y and align for both, width and height only
        // for @picture.
        while (!w.empty()) {
            std::string word = w.next();
            std::size_t eq = word.find('=');
            std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
            if (key == "at")
                e.at = pair(value, "at");
            else if (key == "align" && (value == "left" || value == "center" || value == "right"))
                e.style.align = value == "left"     ? Align::Left
                                : value == "center" ? Align::Center
                                                    : Align::Right;
            else if (!figure && key == "width")
                e.width = positive(value, "width");
            else if (!figure && key == "height")
                e.height = positive(value, "height");
            else
                fail("unknown @" + cmd + " option \"" + word + "\"");
        }
        addElement(std::move(e));
        if (figure) {
            // The figure's index stays open, so following lines become its items until @end.
            m_figure = page("@figure").elements.size() - 1;
            m_figureLine = m_line;
        }
    } else if (cmd == "end") {
        fail("@end without @figure");
    } else if (cmd == "anim") {
        // Only checks that a page exists; the animation attaches to the next element added.
        page("@anim");
        m_pendingAnim = anim(w);
        m_pendingAnimLine = m_line;
    } else if (cmd == "table") {
        Element e;
        e.kind = Element::Kind::Table;
        while (!w.empty()) {
            std::string word = w.next();
            std::size_t eq = word.find('=');
            std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
            bool known;
            style(key, value, e.style, known);
            if (known)
                continue;
            if (key == "cellwidth")
                e.cellWidth = positive(value, "cellwidth");
            else if (key == "header" && (value == "yes" || value == "no"))
                e.header = value == "yes";
            else
                fail("unknown @table option \"" + word +
                     "\" (size=, color=, align=, cellwidth=, header=yes|no)");
        }
        // The next table row starts the table with these options.
        m_tableOptions = std::move(e);
    } else {
        fail("unknown command @" + cmd);
    }
}

void Parser::figureLine(const std::string &t) {
    // Blank lines inside a figure are ignored.
    if (t.empty())
        return;
    if (t == "@end") {
        // A figure must have at least one item and no @anim left waiting when it closes.
        if (current(m_figure).items.empty())
            fail("the figure is empty");
        if (m_pendingAnim) {
            m_line = m_pendingAnimLine;
            fail("@anim is followed by nothing to animate");
        }
        m_figure = kNone;
        return;
    }
    Words w(t);
    std::string cmd = w.next();
    if (cmd == "@anim") {
        m_pendingAnim = anim(w);
        m_pendingAnimLine = m_line;
        return;
    }
    FigureItem it;
    it.line = m_line;
    using K = FigureItem::Kind;
    struct Shape {
        const char *name;
        K kind;
        int numbers; // leading numbers; -1: polygon points
    };
    // Each entry gives how many plain numbers follow the command before its options; a picture
    // reads its file name first, then its two numbers.
    static constexpr Shape kShapes[] = {
        {"rect", K::Rect, 4},
        {"circle", K::Circle, 3},
        {"ellipse", K::Ellipse, 4},
        {"line", K::Line, 4},
        {"arrow", K::Arrow, 4},
        {"polygon", K::Polygon, -1},
        {"numberline", K::NumberLine, 5},
        {"label", K::Label, 2},
        {"picture", K::Picture, 2},
    };
    const Shape *shape = nullptr;
    for (const Shape &s : kShapes)
        if (cmd == s.name)
            shape = &s;
    if (!shape)
        fail("unknown figure command \"" + cmd +
             "\" (rect, circle, ellipse, line, arrow, polygon, numberline, label, picture, @anim, @end)");
    it.kind = shape->kind;
    if (it.kind == K::Picture)
        it.file = w.next();
    if (shape->numbers < 0) {
        // Polygon points are read until the first key=value word.
        while (!w.empty() && w.peek().find('=') == std::string::npos)
            it.points.push_back(pair(w.next(), "a polygon point"));
        if (it.points.size() < 3)
            fail("a polygon needs at least three points x,y");
    } else {
        for (int i = 0; i < shape->numbers; ++i) {
            if (w.empty())
                fail(cmd + " needs " + std::to_string(shape->numbers) + " numbers");
            it.v.push_back(number(w.next(), cmd.c_str()));
        }
    }
    // Defaults: closed shapes are filled grey-blue, lines are dark.
    if (it.kind == K::Line || it.kind == K::Arrow || it.kind == K::NumberLine) {
        it.stroke.on = true;
        it.stroke.color = {40, 40, 40};
    } else if (it.kind != K::Label && it.kind != K::Picture) {
        it.fill.kind = Fill::Kind::Solid;
        it.fill.a = {120, 170, 230};
    }
    while (!w.empty()) {
        // A label's text starts at the first word without =, so label options must come before the
        // text.
        if (it.kind == K::Label && w.peek().find('=') == std::string::npos)
            break;
        std::string word = w.next();
        std::size_t eq = word.find('=');
        if (eq == std::string::npos)
            fail("unexpected \"" + word + "\" after " + cmd);
        std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        bool known = false;
        // Labels accept the text style keys; other shapes fall through to the shape keys below.
        if (it.kind == K::Label)
            style(key, value, it.style, known);
        if (known)
            continue;
        if (key == "fill" && it.kind != K::Label && it.kind != K::Picture)
            it.fill = fill(value);
        else if (key == "line" && it.kind != K::Label && it.kind != K::Picture)
            it.stroke = stroke(value);
        else if (key == "r" && it.kind == K::Rect)
            it.radius = number(value, "r");
        else if (key == "width" && it.kind == K::Picture)
            it.v.push_back(positive(value, "width"));
        else if (it.kind == K::NumberLine && key == "step")
            it.step = positive(value, "step");
        else if (it.kind == K::NumberLine && key == "mark") {
            for (auto &m : list(value))
                it.marks.push_back(number(m, "mark"));
        } else if (it.kind == K::NumberLine && key == "jump") {
            for (auto &j : list(value)) {
                std::size_t gt = j.find('>');
                if (gt == std::string::npos)
                    fail("a jump is written from>to, found \"" + j + "\"");
                // jump=2>5,5>7 gives two jumps, from 2 to 5 and from 5 to 7.
                it.jumps.push_back({number(j.substr(0, gt), "jump"), number(j.substr(gt + 1), "jump")});
            }
        } else if (it.kind == K::NumberLine && key == "labels") {
            if (value == "no")
                it.labels = false;
            else if (value != "yes") {
                std::string s = value;
                for (auto &l : list(s))
                    it.tickLabels.push_back(utf32(l));
            }
        } else
            fail("unknown " + cmd + " option \"" + word + "\"");
    }
    if (it.kind == K::Label) {
        if (w.empty())
            fail("label needs some text");
        it.text = spans(w.rest);
    }
    if (it.kind == K::NumberLine) {
        // v[3] and v[4] are the fourth and fifth numbers of numberline, the values it runs
        // between.
        if (it.v[4] <= it.v[3])
            fail("a number line must run from a smaller to a larger number");
        // From 0 to 10 with step 0.05 is 200 steps and passes; step 0.04 gives 250 and fails.
        if ((it.v[4] - it.v[3]) / it.step > 200)
            fail("a number line may have at most 200 steps");
        // One label per tick, both ends included: 0 to 10 with step 2 needs llround(5) + 1 = 6
        // labels.
        if (!it.tickLabels.empty() &&
            it.tickLabels.size() != static_cast<std::size_t>(std::llround((it.v[4] - it.v[3]) / it.step)) + 1)
            fail("labels= must give one label per tick");
    }
    if (m_pendingAnim) {
        it.anim = *m_pendingAnim;
        m_pendingAnim.reset();
    }
    current(m_figure).items.push_back(std::move(it));
}

void Parser::textLine(const std::string &t) {
    // Accepts one to three digits, a dot and a space before the text: "12. x" gives len 4, while
    // "1234. x" and "1.x" are not numbered.
    auto numberedPrefix = [&](std::size_t &len) {
        std::size_t i = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        if (i == 0 || i > 3 || i + 1 >= t.size() || t[i] != '.' || t[i + 1] != ' ')
            return false;
        len = i + 2;
        return true;
    };
    std::size_t len = 0;
    // The first row of a run starts the table, taking options from a preceding @table; later rows
    // must have as many cells as the first.
    if (t[0] == '|') {
        endParagraph();
        if (t.size() < 2 || t.back() != '|')
            fail("a table row starts and ends with |");
        std::vector<std::vector<Span>> row;
        // Cells are the text between bars once the outer bars are removed: "|a|b|" gives cells a
        // and b, "||" one empty cell.
        std::string inner = t.substr(1, t.size() - 2);
        std::size_t p = 0;
        while (true) {
            std::size_t bar = inner.find('|', p);
            row.push_back(
                spans(trim(inner.substr(p, bar == std::string::npos ? std::string::npos : bar - p))));
            if (bar == std::string::npos)
                break;
            p = bar + 1;
        }
        if (m_table == kNone) {
            Element e = m_tableOptions ? std::move(*m_tableOptions) : Element();
            m_tableOptions.reset();
            e.kind = Element::Kind::Table;
            addElement(std::move(e));
            // Later rows join this table until a blank line, a command or another kind of line
            // closes it.
            m_table = page("a table").elements.size() - 1;
        } else if (current(m_table).rows.front().size() != row.size()) {
            fail("this table row has " + std::to_string(row.size()) + " cells, the first row has " +
                 std::to_string(current(m_table).rows.front().size()));
        }
        current(m_table).rows.push_back(std::move(row));
        return;
    }
    // Any non-row line ends a table run, and options of an @table not yet used are refused.
    endTable();
    if (m_tableOptions)
        fail("@table must be followed by table rows | ... |");
    // "# " makes a level-one heading and "## " level two; a # with no space after it is ordinary
    // text.
    if (startsWith(t, "## ") || startsWith(t, "# ")) {
        endParagraph();
        m_numbered = 0;
        Element e;
        e.kind = t[1] == '#' ? Element::Kind::Heading2 : Element::Kind::Heading1;
        e.spans = spans(trim(t.substr(t[1] == '#' ? 3 : 2)));
        addElement(std::move(e));
    } else if (startsWith(t, "- ")) {
        endParagraph();
        m_numbered = 0;
        Element e;
        e.kind = Element::Kind::Bullet;
        e.spans = spans(trim(t.substr(2)));
        addElement(std::move(e));
        // A bullet stays open, so the next plain text line continues it.
        m_paragraph = page("a list").elements.size() - 1;
    } else if (numberedPrefix(len)) {
        endParagraph();
        Element e;
        e.kind = Element::Kind::Numbered;
        // atoi reads the leading digits, so "12. x" numbers the item 12.
        e.number = std::atoi(t.c_str());
        e.spans = spans(trim(t.substr(len)));
        addElement(std::move(e));
        m_paragraph = page("a list").elements.size() - 1;
    } else if (m_paragraph != kNone) {
        // A further line of the same paragraph; Latin words keep a blank between them.
        auto more = spans(t);
        auto &last = current(m_paragraph).spans;
        // Code points from 0x80 up, such as CJK text, join directly; "one" followed by "two"
        // becomes "one two".
        if (!last.empty() && !more.empty() && last.back().text.back() < 0x80 &&
            more.front().text.front() < 0x80)
            last.back().text.push_back(U' ');
        last.insert(last.end(), more.begin(), more.end());
    } else {
        m_numbered = 0;
        Element e;
        e.kind = Element::Kind::Paragraph;
        e.spans = spans(t);
        addElement(std::move(e));
        m_paragraph = page("a paragraph").elements.size() - 1;
    }
}

} // namespace

// Names are tried first, then #rrggbb or #rrggbbaa: "#11223380" gives red 17, green 34, blue 51,
// alpha 128, and without the alpha pair alpha is 255.
std::optional<Color> parseColor(const std::string &s) {
    auto it = namedColors().find(s);
    if (it != namedColors().end())
        return it->second;
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
        return std::nullopt;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i])))
            return std::nullopt;
    auto hex = [&](int i) { return static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)); };
    Color c{hex(1), hex(3), hex(5), 255};
    if (s.size() == 9)
        c.a = hex(7);
    return c;
}

std::u32string toUtf32(const std::string &utf8) {
    std::u32string out;
    // Malformed UTF-8 gives an empty string rather than an error.
    if (!decodeUtf8(utf8, out))
        return {};
    return out;
}

// Encodes by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four;
// U+4E2D becomes E4 B8 AD.
std::string toUtf8(const std::u32string &s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

Lesson parseLesson(const std::string &text, const std::string &file) {
    return Parser(file).run(text);
}

Lesson parseLessonFile(const std::string &path) {
    // Read in binary so every byte reaches the parser as stored; run itself drops the BOM and the
    // CRs.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw LessonError(path, 0, "cannot open the lesson source");
    std::stringstream ss;
    ss << in.rdbuf();
    return parseLesson(ss.str(), path);
}

} // namespace lessonc
