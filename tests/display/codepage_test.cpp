// The host's code page: the text of SWF 5 movies is bytes of the code page of the system that
// plays them, and so is the text a later movie loads or escapes once it sets System.useCodepage.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using fixtures::SpriteBuilder;
using Code = swf::format::ActionCode;
namespace sf = swf::format;

namespace {

// The host code page most cases play under; `value()` throws `std::bad_optional_access` during
// static initialisation if no code page is known by that name.
const sf::CodePage kGbk = sf::CodePage::named("GBK").value();
// A default-constructed code page plays the Western host. The expected traces show it maps each
// byte to one character, so the GBK bytes of 第一页 come out as the six characters µÚÒ»Ò³.
const sf::CodePage kWestern;

// Makes a string of raw byte values, for cases that need bytes which are no GBK or UTF-8 text,
// such as a lone 0xFF or a byte-order mark.
std::string bytes(std::initializer_list<std::uint8_t> b) {
    return std::string(b.begin(), b.end());
}

// Text as a SWF 5 movie stores it on a GBK host; the escape cases show 第 becoming the two bytes B5
// DA.
std::string gbk(std::string_view utf8) {
    return fixtures::movieText(utf8, 5, kGbk);
}

using Script = std::function<void(Avm1Assembler &)>;

// One scripted case. The version decides whether the movie's text is read in the host's code page
// (below 6) or as UTF-8, and traces lists each trace in the order the script makes them.
struct Case {
    const char *what;
    int version;
    // Held by reference, so a Case must name a code page that outlives it; the cases here use only
    // the two file-level constants.
    const sf::CodePage &host;
    Script script;
    std::vector<std::string> traces;
};

// Builds a one-frame movie whose DoAction is the case's script, loads it on a player with the
// case's host code page and returns what LoadedMovie gathered in its traces.
std::vector<std::string> run(const Case &c) {
    MovieBuilder mb(c.version);
    Avm1Assembler a;
    c.script(a);
    mb.doAction(a.bytes()).showFrame();
    LoadedMovie m(mb.bytes(), c.host);
    return m.traces;
}

// name(args...) with strings as arguments, last pushed first.
Avm1Assembler &call(Avm1Assembler &a, const char *name, std::vector<std::string> args) {
    // Iterating backwards leaves args[0] nearest the top, where CallFunction takes its first
    // argument: {"a", "b"} pushes "b", then "a", then the count 2 and the name.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.push(*it);
    // The call's result stays on the stack, which is why callers follow with Trace or Pop.
    return a.pushInt(static_cast<int>(args.size())).push(name).op(Code::CallFunction);
}

Avm1Assembler &useCodepage(Avm1Assembler &a) {
    // SetMember pops value, name and object, so this is System.useCodepage = true; cases run it
    // before the text it should change.
    return a.push("System").op(Code::GetVariable).push("useCodepage").pushBool(true).op(Code::SetMember);
}

} // namespace

TEST(CodePage, TextOfScripts) {
    const std::vector<Case> cases = {
        {"SWF 5 text is bytes of the host's code page",
         5,
         kGbk,
         [](Avm1Assembler &a) { a.trace(gbk("第一页")); },
         {"第一页"}},
        {"the same bytes on a Western system",
         5,
         kWestern,
         [](Avm1Assembler &a) { a.trace(gbk("第一页")); },
         {"µÚÒ»Ò³"}},
        {"SWF 4 too", 4, kGbk, [](Avm1Assembler &a) { a.trace(gbk("页")); }, {"页"}},
        {"SWF 6 text is UTF-8 whatever the host",
         6,
         kGbk,
         [](Avm1Assembler &a) { a.trace("第一页"); },
         {"第一页"}},
        {"GBK bytes in SWF 6 are read as UTF-8: a lone continuation byte, then a cut-off lead",
         6,
         kGbk,
         [](Avm1Assembler &a) { a.trace(gbk("第")); },
         {"µ"}},
        {"SWF 6 with System.useCodepage still reads its own text as UTF-8",
         6,
         kGbk,
         [](Avm1Assembler &a) { useCodepage(a).trace("第一页"); },
         {"第一页"}},
        {"a string that is no GBK text is read as windows-1252",
         5,
         kGbk,
         [](Avm1Assembler &a) {
             // Neither 0xFF followed by a nor caf followed by 0xE9 is GBK text, so each whole
             // string falls back to windows-1252: 0xFF becomes ÿ and 0xE9 becomes é.
             a.trace(bytes({0xFF, 'a'})).trace("caf" + bytes({0xE9}));
         },
         {"ÿa", "café"}},
        {"a lone lead byte at the end",
         5,
         kGbk,
         [](Avm1Assembler &a) { a.trace(gbk("第") + bytes({0xB5})); },
         {"µÚµ"}},
        {"constant pools are read the same way",
         5,
         kGbk,
         [](Avm1Assembler &a) {
             // Pool entries are indexed from 0, so pushing entry 1 first makes 二 the first trace.
             a.constants({gbk("一"), gbk("二")})
                 .pushConstant(1)
                 .op(Code::Trace)
                 .pushConstant(0)
                 .op(Code::Trace);
         },
         {"二", "一"}},
        {"names are text of the code page too",
         5,
         kGbk,
         [](Avm1Assembler &a) {
             // The variable's name is stored as GBK bytes, like its value.
             a.push(gbk("标题")).push(gbk("第三页")).op(Code::SetVariable);
             // Reading with the same GBK name bytes finds the variable.
             a.push(gbk("标题")).op(Code::GetVariable).op(Code::Trace);
             // The member name here is the plain literal's bytes, which this SWF 5 movie reads as
             // code-page text that differs from the GBK name stored above, so the lookup gives
             // undefined.
             a.push("_root").op(Code::GetVariable).push("标题").op(Code::GetMember).op(Code::Trace);
         },
         {"第三页", "undefined"}},
        {"string functions count characters",
         5,
         kGbk,
         [](Avm1Assembler &a) { a.push(gbk("第一页")).op(Code::MBStringLength).op(Code::Trace); },
         {"3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c), c.traces);
    }
}

// In the mbord case, 第's bytes B5 DA read as one number give 0xB5 * 256 + 0xDA = 46336 + 218 =
// 46554. mbchr takes the same value as 0xB5DA, and on a one-byte page 0x4142 splits into 0x41 and
// 0x42, that is A and B.
TEST(CodePage, BytesScriptsMake) {
    // chr and ord deal in bytes, which are characters U+0000 to U+00FF; the multibyte functions
    // make and take the double-byte characters of a multibyte code page; escape and unescape
    // write and read the code page's bytes in SWF 5, and in later movies once they set
    // System.useCodepage.
    const std::vector<Case> cases = {
        {"mbchr makes a GBK character",
         5,
         kGbk,
         [](Avm1Assembler &a) { a.push(0xB5DA).op(Code::MBAsciiToChar).op(Code::Trace); },
         {"第"}},
        {"mbord takes one",
         5,
         kGbk,
         [](Avm1Assembler &a) { a.push(gbk("第")).op(Code::MBCharToAscii).op(Code::Trace); },
         {"46554"}},
        {"on a one-byte code page mbchr keeps its two bytes",
         5,
         kWestern,
         [](Avm1Assembler &a) { a.push(0x4142).op(Code::MBAsciiToChar).op(Code::Trace); },
         {"AB"}},
        {"chr and ord are bytes",
         5,
         kGbk,
         [](Avm1Assembler &a) {
             // chr(233) gives the single character U+00E9, é.
             a.push(233).op(Code::AsciiToChar).op(Code::Trace);
             a.push(gbk("éx")).op(Code::CharToAscii).op(Code::Trace);
         },
         {"é", "233"}},
        {"escape writes the code page's bytes in SWF 5",
         5,
         kGbk,
         [](Avm1Assembler &a) {
             // escape percent-encodes the two GBK bytes of 第 and leaves the plain a as it is.
             call(a, "escape", {gbk("第a")}).op(Code::Trace);
             // The reverse: the two escaped bytes decode to one GBK character.
             call(a, "unescape", {"%B5%DA"}).op(Code::Trace);
             // Bytes that are no GBK text are characters of their values, as chr makes them.
             call(a, "unescape", {"%B5%DA%E9"}).op(Code::Trace);
             call(a, "escape", {gbk("é")}).op(Code::Trace);
         },
         {"%B5%DAa", "第", "µÚé", "%E9"}},
        {"and UTF-8 in SWF 6",
         6,
         kGbk,
         [](Avm1Assembler &a) {
             // In SWF 6 escape works in UTF-8, so 第 becomes the three bytes E7 AC AC.
             call(a, "escape", {"第"}).op(Code::Trace);
             call(a, "unescape", {"%E7%AC%AC"}).op(Code::Trace);
         },
         {"%E7%AC%AC", "第"}},
        {"until System.useCodepage is set",
         6,
         kGbk,
         [](Avm1Assembler &a) {
             // Once the flag is set, this SWF 6 movie escapes and unescapes in GBK as the SWF 5
             // case does, while its own string literals stay UTF-8.
             useCodepage(a);
             call(a, "escape", {"第"}).op(Code::Trace);
             call(a, "unescape", {"%B5%DA"}).op(Code::Trace);
         },
         {"%B5%DA", "第"}},
        {"escape of the code page's euro sign",
         5,
         kGbk,
         [](Avm1Assembler &a) { call(a, "escape", {gbk("a€")}).op(Code::Trace); },
         {"a%80"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c), c.traces);
    }
}

TEST(CodePage, TextOfTags) {
    // Frame labels, instance names, a text field's variable and initial text: SWF 5 tags carry
    // them in the code page as well.
    MovieBuilder mb(5);
    // Tag text, such as the label, the instance names and the text field's variable and initial
    // text, is written in GBK, and the player below reads it with the same page.
    mb.setCodePage(kGbk);
    SpriteBuilder pages;
    // The sprite's first frame stops, so the clip stays on frame 1 until the GoToLabel below moves
    // it.
    pages.doAction(Avm1Assembler().op(Code::Stop).bytes()).showFrame();
    pages.frameLabel("第二页").showFrame();
    fixtures::EditTextOptions options;
    options.variableName = "标题";
    options.initialText = "欢迎";
    // editText returns the new character id, which is placed at depth 2 below.
    const std::uint16_t field = mb.editText(options);
    // The script finds this clip by the GBK bytes of 页面, so the builder writes this UTF-8 name in
    // the code page set above.
    mb.place(1, mb.sprite(pages), {}, std::string("页面"));
    mb.place(2, field);
    Avm1Assembler a;
    // The clip's _name, read back through the code page, is expected to be 页面 again.
    a.push(gbk("页面")).op(Code::GetVariable).push("_name").op(Code::GetMember).op(Code::Trace);
    // GoToLabel "第二页" inside the clip.
    const std::string label = gbk("第二页");
    // Action code, then a two-byte little-endian length that covers the label and its terminating
    // zero. gbk("第二页") is six bytes, so the length is 7. The label has to stay under 255 bytes,
    // because only the low byte is filled.
    std::vector<std::uint8_t> goToLabel{0x8C, static_cast<std::uint8_t>(label.size() + 1), 0x00};
    goToLabel.insert(goToLabel.end(), label.begin(), label.end());
    goToLabel.push_back(0);
    // SetTarget scopes the GoToLabel to the clip, and the empty target returns to the root for the
    // read that follows.
    a.setTarget(gbk("页面")).raw(goToLabel).setTarget("");
    // Expected 2, because the label sits on the sprite's second frame.
    a.push(gbk("页面")).op(Code::GetVariable).push("_currentframe").op(Code::GetMember).op(Code::Trace);
    mb.doAction(a.bytes()).showFrame();
    // The host queries below pass UTF-8 names and get UTF-8 values back.
    LoadedMovie m(mb.bytes(), kGbk);
    EXPECT_EQ(m.traces, (std::vector<std::string>{"页面", "2"}));
    // The text field's variable takes its initial text and can be read by its UTF-8 name.
    EXPECT_EQ(m.player.getVariable("标题"), "欢迎");
    // gotoFrame counts from 0 here: frame 0 is the first frame, and property 4 of the clip is then
    // expected to read 1.
    EXPECT_TRUE(m.player.gotoFrame("页面", 0));
    EXPECT_EQ(m.player.getProperty("页面", 4), "1");
}

TEST(CodePage, LoadedText) {
    // Loaded text is UTF-8 from SWF 6 (a byte-order mark says UTF-16), and text of the code page
    // in SWF 5 and once a movie sets System.useCodepage.
    struct LoadCase {
        const char *what;
        int version;
        bool setsUseCodepage;
        std::string file;
        std::string expected;
    };
    // In the UTF-16 case the mark FF FE is followed by little-endian pairs for t, = and one
    // character, which is expected to be 第. The GBK-in-SWF-6 case expects two U+FFFD replacement
    // characters, one for each of 第's two GBK bytes.
    const std::vector<LoadCase> cases = {
        {"SWF 6 reads UTF-8", 6, false, "t=第一页", "第一页"},
        {"and drops the byte-order mark", 6, false, "\xEF\xBB\xBFt=第一页", "第一页"},
        {"UTF-16 with its mark", 6, false, bytes({0xFF, 0xFE, 't', 0, '=', 0, 0x2C, 0x7B}), "第"},
        {"GBK is no UTF-8", 6, false, "t=" + gbk("第"), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"with System.useCodepage GBK is read as GBK", 6, true, "t=" + gbk("第一页"), "第一页"},
        {"SWF 5 reads the code page", 5, false, "t=" + gbk("第一页"), "第一页"},
        {"with percent escapes of its bytes", 5, false, "t=%B5%DA", "第"},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.what);
        MovieBuilder mb(c.version);
        // An empty one-frame sprite placed as c gives the loaded variables a clip to land on.
        SpriteBuilder empty;
        empty.showFrame();
        mb.place(1, mb.sprite(empty), {}, std::string("c"));
        Avm1Assembler a;
        // Set before the load, so the loaded file is read in the code page.
        if (c.setsUseCodepage)
            useCodepage(a);
        // Pushes the URL and the target c, then a raw GetURL2 action with a one-byte argument; the
        // file's variables end up on c, as the read of c.t checks.
        a.push("text.txt").push("c").raw({0x9A, 0x01, 0x00, 0xC0});
        mb.doAction(a.bytes()).showFrame();
        // A second frame that stops, so the advance below does not loop the movie back.
        mb.doAction(Avm1Assembler().op(Code::Stop).bytes()).showFrame();
        swf::display::Player player;
        // A Player is used directly because it needs its code page and a fetch handler before
        // load.
        player.codePage = kGbk;
        // Each fetch returns the case's file bytes. The lambda holds c by reference, which stays
        // valid because the player lives only within this pass of the loop.
        player.setFetch([&](std::string_view) {
            return std::optional(std::vector<std::uint8_t>(c.file.begin(), c.file.end()));
        });
        std::string error;
        ASSERT_TRUE(player.load(mb.bytes(), error)) << error;
        // The loaded value is expected on c after a single advance.
        player.advance();
        EXPECT_EQ(player.getVariable("c.t"), c.expected);
    }
}
