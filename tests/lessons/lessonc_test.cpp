// lessonc: errors name file and line; a compiled lesson meets the lesson movie contract.
#include "tools/lessonc/compiler.h"
#include "tools/lessonc/source.h"

#include "swf/format/actions.h"
#include "swf/format/movie.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

namespace sf = swf::format;
using lessonc::LessonError;

// Checks the lesson compiler: a failing source gives a message that starts with its file and line,
// and a compiled lesson is a movie that keeps the lesson contract. That contract is a compressed
// version 6 SWF of 16000 by 12000 twips, a root variable koj1 holding the lesson number and a
// sprite placed as koj2 with a stopped empty cover frame. After the cover comes one stopped frame
// per page, which places content and sets _root.tt to the page caption, and the font holds only
// the glyphs used. frames, assignments and stops take apart the parsed movie's tags and actions
// for these checks, and the last test runs the command-line tool to show that a failing lesson
// leaves no output file.
const std::string kHead = "@lesson 9\n@title 第一讲 测试\n";

// Only LessonError is turned into its message; any other exception escapes and fails the test.
std::string errorOf(const std::string &source) {
    try {
        lessonc::Lesson l = lessonc::parseLesson(source, "t.lesson");
        lessonc::compileLesson(l);
    } catch (const LessonError &e) {
        return e.what();
    }
    return "no error";
}

TEST(Lessonc, ErrorsNameFileLineAndProblem) {
    struct Case {
        std::string source;
        std::string message;
    } cases[] = {
        {"@title x\n@page\n@caption a\n", "t.lesson: the lesson has no @lesson number"},
        {"@lesson 1\n@page\n@caption a\n", "t.lesson: the lesson has no @title"},
        {kHead, "t.lesson: the lesson has no @page"},
        {kHead + "@page\n文字\n", "t.lesson:3: the page has no @caption"},
        {kHead + "@page\n@caption a\n@rectangle 1 2\n", "t.lesson:5: unknown command @rectangle"},
        {kHead + "@page\n@caption a\n@figure 100 100\nrect 0 0 10\n@end\n",
         "t.lesson:6: rect needs 4 numbers"},
        {kHead + "@page\n@caption a\n@figure 100 100\ncircle 5 5 x\n@end\n",
         "t.lesson:6: expected a number for circle, found \"x\""},
        {kHead + "@page\n@caption a\n@figure 100 100\nrect 0 0 10 10 fill=#12345\n@end\n",
         "t.lesson:6: unknown colour \"#12345\""},
        {kHead + "@page\n@caption a\n@figure 100 100\nrect 0 0 10 10\n",
         "t.lesson:5: @figure is not closed by @end"},
        {kHead + "@page\n@caption a\n@picture missing.png\n",
         "t.lesson:5: picture \"missing.png\" not found"},
        {kHead + "@page\n@caption a\n这是**没有结束的强调\n",
         "t.lesson:5: ** opens an emphasis that is not closed"},
        {kHead + "@page\n@caption a\n| a | b |\n| c |\n",
         "t.lesson:6: this table row has 1 cells, the first row has 2"},
        {kHead + "@page\n@caption a\n@anim fade=0\n文字\n",
         "t.lesson:5: fade must be a whole number from 1 to 600"},
        {kHead + "@page\n@caption a\n@anim fade=5\n@page\n",
         "t.lesson:6: @anim must be followed by the element"},
        {kHead + "@page\n@caption a\n@figure 900 100\nrect 0 0 1 1\n@end\n",
         "t.lesson:5: the figure does not fit on the page"},
        {kHead + "@page\n@caption a\n@space 600\n文字\n", "t.lesson:6: the page's content runs"},
        {kHead + "@page\n@caption a\n\xF0\x9F\x98\x80\n",
         "t.lesson:5: the font WenQuanYi Micro Hei has no glyph for"},
        {kHead + "@page\n@caption a\n\xC3\x28\n", "t.lesson:5: the line is not valid UTF-8"},
        {kHead + "@page\n@caption a\n@figure 600 100\nnumberline 0 50 500 5 1\n@end\n",
         "t.lesson:6: a number line must run from a smaller to a larger number"},
    };
    // rfind at position 0 matches only at the start, so each expected message is a prefix and may
    // leave out the variable tail, as in "the page's content runs".
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.source).rfind(c.message, 0), 0u) << c.source << "\n-> " << errorOf(c.source);
}

// The tags of one frame of a timeline, frames split at ShowFrame.
std::vector<std::vector<sf::Tag>> frames(const std::vector<sf::Tag> &tags) {
    std::vector<std::vector<sf::Tag>> out(1);
    for (const sf::Tag &t : tags) {
        if (std::holds_alternative<sf::ShowFrame>(t))
            out.emplace_back();
        else if (!std::holds_alternative<sf::End>(t))
            out.back().push_back(t);
    }
    out.pop_back();
    return out;
}

// Pushed strings and SetVariable pairs of a DoAction, as name -> value.
std::map<std::string, std::string> assignments(const sf::DoAction &a) {
    std::map<std::string, std::string> out;
    std::vector<std::string> stack;
    for (const sf::Action &act : sf::decodeActions(a.actions).actions) {
        if (auto *push = std::get_if<sf::op::Push>(&act.operands))
            for (const auto &v : push->values)
                stack.push_back(v.string);
        if (act.actionCode() == sf::ActionCode::SetVariable && stack.size() >= 2) {
            out[stack[stack.size() - 2]] = stack.back();
            stack.resize(stack.size() - 2);
        }
    }
    return out;
}

// True when any DoAction in the frame contains a Stop action.
bool stops(const std::vector<sf::Tag> &frame) {
    for (const sf::Tag &t : frame)
        if (auto *a = std::get_if<sf::DoAction>(&t))
            for (const sf::Action &act : sf::decodeActions(a->actions).actions)
                if (act.actionCode() == sf::ActionCode::Stop)
                    return true;
    return false;
}

TEST(Lessonc, MovieMeetsTheLessonContract) {
    const std::string source =
        "@lesson 42\n@title 第九讲 契约\n"
        "@page\n@caption 第一页\n# 标题\n段落 **强调**。\n"
        "@page\n@caption 第二页\n@caption 第二行\n- 列表\n| a | b |\n| 1 | 2 |\n"
        "@anim fade=6 move=-100,0,4\n@figure 300 100\nrect 0 0 50 50 fill=linear(red,blue)\n"
        "numberline 60 50 200 0 4 mark=2 jump=0>2\n@end\n"
        "@page\n@caption 第三页\n@text align=center 末页\n";
    lessonc::CompiledLesson out = lessonc::compileLesson(lessonc::parseLesson(source, "c.lesson"));
    ASSERT_GE(out.swf.size(), 10u);
    // "CWS" marks a zlib-compressed SWF, and the byte after it is the version.
    EXPECT_EQ(std::string(out.swf.begin(), out.swf.begin() + 3), "CWS");
    EXPECT_EQ(out.swf[3], 6);
    auto movie = sf::parseMovie(out.swf);
    ASSERT_TRUE(movie.ok()) << movie.error().what;
    // 16000 by 12000 twips is 800 by 600 pixels at 20 twips per pixel.
    EXPECT_EQ(movie->header.frameSize, (sf::Rect{0, 16000, 0, 12000}));

    std::map<std::uint16_t, const sf::DefineSprite *> sprites;
    const sf::DefineFont2 *font = nullptr;
    std::map<std::string, std::string> root;
    std::uint16_t pageClip = 0;
    for (const sf::Tag &t : movie->tags) {
        if (auto *s = std::get_if<sf::DefineSprite>(&t))
            sprites[s->id] = s;
        if (auto *f = std::get_if<sf::DefineFont2>(&t))
            font = f;
        // The character placed under the name koj2 is the page sprite; its id is looked up among
        // the defined sprites below.
        if (auto *p = std::get_if<sf::PlaceObject2>(&t); p && p->name == "koj2")
            pageClip = *p->characterId;
        if (auto *a = std::get_if<sf::DoAction>(&t))
            root.merge(assignments(*a));
    }
    EXPECT_EQ(root["koj1"], "42");
    ASSERT_TRUE(sprites.count(pageClip));
    const sf::DefineSprite &koj2 = *sprites[pageClip];
    auto f = frames(koj2.tags);
    // Three pages plus the cover frame make four frames.
    ASSERT_EQ(koj2.frameCount, 4);
    ASSERT_EQ(f.size(), 4u);
    // Frame 0: the blank cover, stopped, nothing placed.
    EXPECT_TRUE(stops(f[0]));
    for (const sf::Tag &t : f[0])
        EXPECT_FALSE(std::holds_alternative<sf::PlaceObject2>(t));
    // The two @caption lines of the second page are joined with a newline.
    const char *captions[] = {"第一页", "第二页\n第二行", "第三页"};
    for (int k = 1; k <= 3; ++k) {
        std::map<std::string, std::string> vars;
        bool places = false;
        for (const sf::Tag &t : f[k]) {
            if (auto *a = std::get_if<sf::DoAction>(&t))
                vars.merge(assignments(*a));
            places = places || std::holds_alternative<sf::PlaceObject2>(t);
        }
        EXPECT_EQ(vars["_root.tt"], captions[k - 1]) << "page " << k;
        EXPECT_TRUE(stops(f[k])) << "page " << k;
        EXPECT_TRUE(places) << "page " << k;
    }
    // Only the glyphs used, in ascending code order, every text glyph index within the font.
    ASSERT_NE(font, nullptr);
    // Sorted codes are required both by the contract and by the binary_search below.
    EXPECT_TRUE(std::is_sorted(font->codes.begin(), font->codes.end()));
    EXPECT_EQ(font->glyphs.size(), static_cast<std::size_t>(out.glyphs));
    // The source uses far fewer than 60 distinct characters, so a font carrying unused glyphs
    // would exceed this bound.
    EXPECT_LT(out.glyphs, 60);
    for (char16_t c : std::u16string(u"契约强调末页标题"))
        EXPECT_TRUE(std::binary_search(font->codes.begin(), font->codes.end(), c));
    for (const sf::Tag &t : movie->tags) {
        if (auto *text = std::get_if<sf::DefineText>(&t)) {
            for (const auto &r : text->records)
                for (const auto &g : r.glyphs)
                    EXPECT_LT(g.index, font->glyphs.size());
        }
    }
}

TEST(Lessonc, FailedLessonWritesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string base = dir.path().toStdString();
    std::ofstream(base + "/good.lesson") << "@lesson 5\n@title 好\n@page\n@caption 一\n文字\n";
    std::ofstream(base + "/bad.lesson") << "@lesson 6\n@title 坏\n@page\n@caption 一\n@circle 1 2 3\n";
    QProcess p;
    p.start(LESSONC_PATH, {"--out-dir", dir.path(), dir.path() + "/good.lesson", dir.path() + "/bad.lesson"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardError().toStdString(), base + "/bad.lesson:5: unknown command @circle\n");
    EXPECT_TRUE(QFile::exists(dir.path() + "/ttkoj5.swf"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/ttkoj6.swf"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/ttkoj6.swf.part"));
}

} // namespace
