// The sample library: every equation shown is right, every lesson has its pages, the numbers are
// those of the store. The sources are written afresh by the generator from the catalog data.
#include "tools/lessonc/compiler.h"
#include "tools/lessonc/source.h"

#include "swf/format/strings.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <set>

namespace {

// Exact rational arithmetic, enough for the numbers of primary-school lessons.
struct Q {
    // Generates lessons from the catalog with a Python script, reads them together with the
    // hand-written lesson sources, and checks the library: lesson numbers, page and caption rules,
    // that sampled lessons compile, and that every equation found in the text holds. Q does exact
    // rational arithmetic and Expr is a recursive-descent parser that evaluates one side of an
    // equation to a Q. checkText finds runs of expression characters holding "=" and compares the
    // values of their sides, recording each mismatch in a Checked. The Library fixture builds the
    // lessons once per suite in static members shared by its tests, and AnswerChecker tries the
    // checker itself on hand-made cases.
    long long n = 0, d = 1;
    // Moves the sign to the numerator, reduces by the greatest common divisor and throws
    // overflow_error if the result does not fit in long long; taking __int128 lets the operators
    // pass unreduced products of two long longs, e.g. make(6, -4) gives -3/2.
    static Q make(__int128 n, __int128 d) {
        if (d < 0)
            n = -n, d = -d;
        __int128 g = std::gcd(static_cast<long long>(n < 0 ? -n : n), static_cast<long long>(d));
        // gcd is 0 only when numerator and denominator are both 0; this keeps the divisions below
        // from dividing by zero.
        if (g == 0)
            g = 1;
        n /= g, d /= g;
        if (n > LLONG_MAX || n < -LLONG_MAX || d > LLONG_MAX)
            throw std::overflow_error("number too large");
        return {static_cast<long long>(n), static_cast<long long>(d)};
    }
    // a/b + c/d is computed as (a·d + c·b)/(b·d) in 128 bits and reduced by make, e.g. 1/2 + 1/3 =
    // 5/6.
    Q operator+(Q o) const { return make(__int128(n) * o.d + __int128(o.n) * d, __int128(d) * o.d); }
    Q operator-(Q o) const { return make(__int128(n) * o.d - __int128(o.n) * d, __int128(d) * o.d); }
    Q operator*(Q o) const { return make(__int128(n) * o.n, __int128(d) * o.d); }
    // domain_error is not caught by Expr::parse, so a division by zero reaches checkText's catch
    // and is reported with its message.
    Q operator/(Q o) const {
        if (o.n == 0)
            throw std::domain_error("division by zero");
        return make(__int128(n) * o.d, __int128(d) * o.n);
    }
    // Field-wise equality is value equality only because make keeps every result reduced with a
    // positive denominator.
    bool operator==(const Q &) const = default;
};

// Expressions as lessons write them: + - × ÷, parentheses, decimals, fractions a/b, percentages.
class Expr {
public:
    explicit Expr(std::u32string s) : m_s(std::move(s)) {}
    // Returns nullopt on a syntax error (invalid_argument) or on characters left after the
    // expression, e.g. "3 +" or "5."; overflow and division-by-zero errors are not caught here and
    // propagate to the caller.
    std::optional<Q> parse() {
        try {
            Q v = sum();
            skip();
            if (m_i != m_s.size())
                return std::nullopt;
            return v;
        } catch (const std::invalid_argument &) {
            return std::nullopt;
        }
    }

private:
    // Only ASCII spaces are skipped; any other character ends the expression or is a syntax error.
    void skip() {
        while (m_i < m_s.size() && m_s[m_i] == U' ')
            ++m_i;
    }
    // Skips spaces, then consumes c only if it is the next character, so callers can try each
    // operator in turn.
    bool eat(char32_t c) {
        skip();
        if (m_i < m_s.size() && m_s[m_i] == c)
            return ++m_i, true;
        return false;
    }
    // The loop makes + and - left-associative: "10 - 3 - 2" is (10 - 3) - 2 = 5.
    Q sum() {
        Q v = product();
        while (true) {
            if (eat(U'+'))
                v = v + product();
            else if (eat(U'-'))
                v = v - product();
            else
                return v;
        }
    }
    // Parsed below sum, so × and ÷ bind tighter: "48 - 36 ÷ 6" is 48 - 6 = 42.
    Q product() {
        Q v = atom();
        while (true) {
            if (eat(U'×'))
                v = v * atom();
            else if (eat(U'÷'))
                v = v / atom();
            else
                return v;
        }
    }
    Q atom() {
        if (eat(U'('))
            return closing(sum());
        // A unary minus applies to the next atom, read recursively: "-3 + 5" is (0 - 3) + 5 = 2.
        if (eat(U'-'))
            return Q{0, 1} - atom();
        Q v = number();
        // The denominator is read by number(), not atom(), so "3/(4)" is a syntax error; "1 ÷ 3/4"
        // is 1 ÷ (3/4) = 4/3.
        if (eat(U'/'))
            v = v / number(); // a fraction binds tighter than × and ÷
        // The percent sign applies after any fraction: "80%" is 4/5, so "200 × 80%" = 160, and
        // "1/2%" is 1/200.
        if (eat(U'%'))
            v = v / Q{100, 1};
        return v;
    }
    Q closing(Q v) {
        if (!eat(U')'))
            throw std::invalid_argument("missing )");
        return v;
    }
    // Reads digits with at most one decimal point, which counts only when a digit follows; each
    // digit after the point multiplies the denominator by 10, e.g. "3.14" gives 314/100, reduced
    // to 157/50.
    Q number() {
        skip();
        long long n = 0, d = 1;
        std::size_t start = m_i;
        bool point = false;
        for (; m_i < m_s.size(); ++m_i) {
            char32_t c = m_s[m_i];
            if (c >= U'0' && c <= U'9') {
                // Refusing to extend a value above 10^14 keeps n·10 + 9 well inside long long; too
                // long a digit string becomes a syntax error rather than an overflow.
                if (n > 100000000000000LL)
                    throw std::invalid_argument("too long");
                n = n * 10 + (c - U'0');
                if (point)
                    d *= 10;
            } else if (c == U'.' && !point && m_i + 1 < m_s.size() && m_s[m_i + 1] >= U'0' &&
                       m_s[m_i + 1] <= U'9') {
                point = true;
            } else {
                break;
            }
        }
        // No digit was consumed, e.g. an operator where a number belongs.
        if (m_i == start)
            throw std::invalid_argument("number expected");
        return Q::make(n, d);
    }
    std::u32string m_s;
    // Index of the next unread character of m_s.
    std::size_t m_i = 0;
};

// Characters that can be part of an equation; letters, Chinese characters and full-width
// punctuation end a run, and … is the character that is written doubled in remainders.
bool inExpression(char32_t c) {
    return (c >= U'0' && c <= U'9') ||
           std::u32string_view(U" .+-×÷()/%=…").find(c) != std::u32string_view::npos;
}

// equations counts the runs that were checked; wrong holds "location: run" for every failed one,
// with the reason appended when the run could not be evaluated.
struct Checked {
    int equations = 0;
    std::vector<std::string> wrong;
};

// Checks every run of expression characters holding "=": all its sides have one value; a last side
// "q……r" is a division with remainder. Runs that start inside words (x + 3 = 8) are skipped.
void checkText(const std::u32string &text, const std::string &where, Checked &out) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!inExpression(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && inExpression(text[j]))
            ++j;
        std::u32string run = text.substr(i, j - i);
        // Any ASCII character from 'A' to 'z' before the run marks it as part of a formula with
        // letters, e.g. "x + 3 = 8" yields the run " + 3 = 8" after 'x' and is skipped.
        bool afterWord = i > 0 && text[i - 1] >= U'A' && text[i - 1] <= U'z';
        i = j;
        if (run.find(U'=') == std::u32string::npos || afterWord)
            continue;
        std::vector<std::u32string> sides;
        std::size_t p = 0;
        // Splits at every '=', keeping empty sides, so "a = b = c" gives three sides.
        while (true) {
            std::size_t e = run.find(U'=', p);
            sides.push_back(run.substr(p, e == std::u32string::npos ? e : e - p));
            if (e == std::u32string::npos)
                break;
            p = e + 1;
        }
        auto blank = [](const std::u32string &s) {
            return s.find_first_not_of(U' ') == std::u32string::npos;
        };
        // A run that begins with '=' follows a word, as in "长 = 5，2.5 × 4 = 10": the run " = 5"
        // loses its blank first side, keeps one side and is skipped, while "2.5 × 4 = 10" is
        // checked.
        if (blank(sides.front()))
            sides.erase(sides.begin());
        // A blank last side is a blank to fill in, as in "25 + 34 = ____", where '_' ends the run
        // after "= ".
        if (sides.size() < 2 || blank(sides.back()))
            continue;
        std::u32string first = sides.front().substr(sides.front().find_first_not_of(U' '));
        // A run that starts with a binary operator, ')' or '/' is the tail of an expression broken
        // by another character and cannot be evaluated alone.
        if (first[0] == U'+' || first[0] == U'×' || first[0] == U'÷' || first[0] == U')' || first[0] == U'/')
            continue;
        ++out.equations;
        std::string shown = where + ": " + lessonc::toUtf8(run);
        try {
            std::optional<Q> value;
            for (std::size_t k = 0; k < sides.size(); ++k) {
                std::u32string side = sides[k];
                std::size_t rem = side.find(U"……");
                // The remainder form is accepted only as the last of exactly two sides.
                if (rem != std::u32string::npos && k == sides.size() - 1 && sides.size() == 2) {
                    // a ÷ b = q……r: a = q·b + r and 0 <= r < b
                    std::u32string left = sides[0];
                    std::size_t div = left.find(U'÷');
                    auto a = Expr(left.substr(0, div)).parse(), b = Expr(left.substr(div + 1)).parse();
                    // "……" is two characters, hence the remainder starts at rem + 2.
                    auto q = Expr(side.substr(0, rem)).parse(), r = Expr(side.substr(rem + 2)).parse();
                    // Requires a = q·b + r, 0 ≤ r < b and a whole quotient; the sign tests read
                    // the numerator because denominators are always positive. For 17 ÷ 5 = 3……2,
                    // 3·5 + 2 = 17 and 0 ≤ 2 < 5; for 2……7, 2·5 + 7 = 17 but 7 ≥ 5 fails.
                    if (div == std::u32string::npos || !a || !b || !q || !r || !(*q * *b + *r == *a) ||
                        r->n < 0 || !((*r - *b).n < 0) || q->d != 1)
                        out.wrong.push_back(shown);
                    value.reset();
                    break;
                }
                // The first side sets the value and each later side must equal it, e.g. "(8 + 5) ×
                // 2 = 26 = 13 × 2" all evaluate to 26.
                auto v = Expr(side).parse();
                if (!v) {
                    out.wrong.push_back(shown + " (cannot be read)");
                    break;
                }
                if (value && !(*value == *v)) {
                    out.wrong.push_back(shown);
                    break;
                }
                value = v;
            }
        } catch (const std::exception &e) {
            out.wrong.push_back(shown + " (" + e.what() + ")");
        }
    }
}

// Joins the spans first, so an equation split by formatting such as emphasis is checked as one
// text.
void checkSpans(const std::vector<lessonc::Span> &spans, const std::string &where, Checked &out) {
    std::u32string text;
    for (const auto &s : spans)
        text += s.text;
    checkText(text, where, out);
}

// Shares the lessons of the whole library among its tests; the generated files are read before the
// hand-written sources in lessons/src, and TOVALY_SOURCE_DIR must point at the source tree.
class Library : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        const QString source = qEnvironmentVariable("TOVALY_SOURCE_DIR");
        QProcess p;
        p.start("python3", {source + "/lessons/src/generate.py", "--catalog", LESSONS_CATALOG, "--out",
                            s_dir->path(), "--skip", "0,1,155"});
        // Gives the generator up to 120 seconds; a nonzero exit prints its standard error.
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        s_lessons = new std::vector<lessonc::Lesson>;
        QStringList files;
        for (const QString &f : QDir(s_dir->path()).entryList({"*.lesson"}))
            files << s_dir->path() + "/" + f;
        for (const QString &f : QDir(source + "/lessons/src").entryList({"*.lesson"}))
            files << source + "/lessons/src/" + f;
        for (const QString &f : files)
            s_lessons->push_back(lessonc::parseLessonFile(f.toStdString()));
    }
    static void TearDownTestSuite() {
        delete s_lessons;
        delete s_dir;
    }
    static QTemporaryDir *s_dir;
    static std::vector<lessonc::Lesson> *s_lessons;
};
QTemporaryDir *Library::s_dir = nullptr;
std::vector<lessonc::Lesson> *Library::s_lessons = nullptr;

// Each number may appear only once, and the set must be exactly 0 to 296 without 2, 3, 74, 145 and
// 226, that is 292 lessons.
TEST_F(Library, HoldsTheLessonsOfTheStore) {
    std::set<int> numbers;
    for (const auto &l : *s_lessons)
        EXPECT_TRUE(numbers.insert(*l.number).second) << "lesson " << *l.number << " twice";
    std::set<int> expected;
    for (int n = 0; n <= 296; ++n)
        if (n != 2 && n != 3 && n != 74 && n != 145 && n != 226)
            expected.insert(n);
    EXPECT_EQ(numbers, expected);
}

// The GBK round trip fails for any character GBK cannot encode, so captions may use only GBK
// characters.
TEST_F(Library, EveryLessonHasATitlePageAndFourContentPagesWithCaptions) {
    const auto gbk = swf::format::CodePage::named("GBK").value();
    for (const auto &l : *s_lessons) {
        EXPECT_GE(l.pages.size(), 5u) << l.file;
        for (const auto &p : l.pages)
            for (const std::string &c : p.caption) {
                EXPECT_FALSE(c.empty()) << l.file << ":" << p.line;
                // The caption line shows text in the GBK code page.
                EXPECT_EQ(gbk.decode(gbk.encode(c)), c) << l.file << ":" << p.line;
            }
    }
}

// Captions are located by their page line, element spans and table cells by the element line, and
// figure items by their own line.
TEST_F(Library, EveryAnswerShownIsRight) {
    Checked out;
    for (const auto &l : *s_lessons) {
        for (const auto &p : l.pages) {
            for (const std::string &c : p.caption)
                checkText(lessonc::toUtf32(c), l.file + ":" + std::to_string(p.line), out);
            for (const auto &e : p.elements) {
                std::string where = l.file + ":" + std::to_string(e.line);
                checkSpans(e.spans, where, out);
                for (const auto &row : e.rows)
                    for (const auto &cell : row)
                        checkSpans(cell, where, out);
                for (const auto &it : e.items)
                    checkSpans(it.text, l.file + ":" + std::to_string(it.line), out);
            }
        }
    }
    // A floor on the count makes the test fail if the checker stops finding equations at all.
    EXPECT_GT(out.equations, 2000);
    std::string wrong;
    for (const auto &w : out.wrong)
        wrong += w + "\n";
    EXPECT_TRUE(out.wrong.empty()) << out.wrong.size() << " wrong:\n" << wrong;
}

// Each case states how many equations the checker must count in the text and whether it must find
// none wrong.
TEST(AnswerChecker, FindsWrongAnswers) {
    struct Case {
        const char32_t *text;
        int equations;
        bool right;
    } cases[] = {
        {U"25 + 34 = 59", 1, true},   {U"25 + 34 = 58", 1, false},   {U"48 - 36 ÷ 6 = 42", 1, true},
        {U"1 ÷ 3/4 = 4/3", 1, true},  {U"17 ÷ 5 = 3……2", 1, true},   {U"17 ÷ 5 = 3……3", 1, false},
        {U"17 ÷ 5 = 2……7", 1, false}, {U"200 × 80% = 160", 1, true}, {U"(8 + 5) × 2 = 26 = 13 × 2", 1, true},
        {U"x + 3 = 8", 0, true},      {U"25 + 34 = ____", 0, true},  {U"长 = 5，2.5 × 4 = 10", 1, true},
        {U"-3 + 5 = 2", 1, true},     {U"0.1 + 0.2 = 0.3", 1, true}, {U"3.14 × 2 × 5 = 31.4", 1, true},
    };
    for (const Case &c : cases) {
        Checked out;
        checkText(c.text, "t", out);
        EXPECT_EQ(out.equations, c.equations) << lessonc::toUtf8(c.text);
        EXPECT_EQ(out.wrong.empty(), c.right) << lessonc::toUtf8(c.text);
    }
}

// Takes every 29th lesson, that is indexes 0, 29, …, 290 of the 292 lessons (11 in all), skips
// those with pictures in an element or a figure item, and expects each compiled lesson to have one
// page per source page.
TEST_F(Library, SampleOfLessonsCompiles) {
    // A sample spread over the grades; lessons with pictures wait for the build, which draws them.
    auto pictures = [](const lessonc::Lesson &l) {
        for (const auto &p : l.pages)
            for (const auto &e : p.elements) {
                if (e.kind == lessonc::Element::Kind::Picture)
                    return true;
                for (const auto &it : e.items)
                    if (it.kind == lessonc::FigureItem::Kind::Picture)
                        return true;
            }
        return false;
    };
    int compiled = 0;
    for (std::size_t i = 0; i < s_lessons->size(); i += 29) {
        const auto &l = (*s_lessons)[i];
        if (pictures(l))
            continue;
        lessonc::CompiledLesson out = lessonc::compileLesson(l);
        EXPECT_EQ(out.pages, static_cast<int>(l.pages.size()));
        ++compiled;
    }
    // At most three of the sampled lessons may be skipped for pictures.
    EXPECT_GE(compiled, 8);
}

} // namespace
