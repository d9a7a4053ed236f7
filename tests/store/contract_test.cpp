/*
 * Tests checkLessonContract, which parses movie bytes and reports the lesson's marker, its page
 * count and any problems with the rules a lesson movie must keep. Placeholder lessons meet those
 * rules, while edited placeholders each break one rule and are recognised by a phrase in the
 * joined problems. withPageScript swaps hand-built actions into the second-frame scripts of the
 * sprites. That lets the caption rule, which requires tt to be assigned on the main timeline from
 * top-level code, be tried with many paths and action sequences.
 */
#include "lessons/placeholder.h"
#include "store/contract.h"
#include "swf/format/actions.h"
#include "swf/format/movie.h"

#include <gtest/gtest.h>
#include <string>

namespace sf = swf::format;

namespace {

// Joins the problems with "; " so one substring search covers them all, and a failing expectation
// prints every one.
std::string allProblems(const store::ContractCheck &c) {
    std::string s;
    for (const std::string &p : c.problems)
        s += p + "; ";
    return s;
}

sf::PushValue str(std::string s) {
    sf::PushValue v;
    v.type = sf::PushValue::Type::String;
    v.string = std::move(s);
    return v;
}

// A Constant8 value pushes an index into the ConstantPool declared earlier in the same action
// list.
sf::PushValue constant(std::uint32_t i) {
    sf::PushValue v;
    v.type = sf::PushValue::Type::Constant8;
    v.index = i;
    return v;
}

sf::Action push(std::vector<sf::PushValue> values) {
    return sf::makeAction(sf::ActionCode::Push, sf::op::Push{std::move(values)});
}
// Builds an action without operands, such as SetVariable, GetVariable or End.
sf::Action act(sf::ActionCode code) {
    return sf::makeAction(code);
}

// A one-page placeholder whose page frame runs `actions` instead of its own script.
std::vector<std::uint8_t> withPageScript(std::vector<sf::Action> actions) {
    // Starts from lesson 0 cut to a single page; the given actions replace its scripts below.
    lessons::PlaceholderLesson l = lessons::placeholderLesson(0);
    l.pages = 1;
    sf::Movie m = lessons::placeholderMovie(l);
    // An encoded SWF action list ends with an End action, so one is appended before encoding.
    actions.push_back(act(sf::ActionCode::End));
    // Every DefineSprite is searched, not only the page clip.
    for (sf::Tag &t : m.tags)
        if (auto *clip = std::get_if<sf::DefineSprite>(&t)) {
            // Counts the ShowFrames seen, so frame is 1 only for tags between the first and second
            // ShowFrame, the clip's second frame; only DoActions there are replaced.
            int frame = 0;
            for (sf::Tag &ct : clip->tags) {
                if (std::holds_alternative<sf::ShowFrame>(ct))
                    ++frame;
                else if (auto *da = std::get_if<sf::DoAction>(&ct); da && frame == 1)
                    da->actions = sf::encodeActions(actions);
            }
        }
    return sf::writeMovie(m, true);
}

} // namespace

TEST(Contract, PlaceholderLessonsMeetIt) {
    // Spreads lesson numbers across the range; each movie's marker must read back as its number,
    // and its page count must match placeholderPages.
    for (int n : {0, 9, 155, 296}) {
        const store::ContractCheck c = store::checkLessonContract(
            sf::writeMovie(lessons::placeholderMovie(lessons::placeholderLesson(n)), true));
        EXPECT_TRUE(c.ok()) << n << ": " << allProblems(c);
        EXPECT_EQ(c.marker, std::to_string(n));
        EXPECT_EQ(c.pages(), lessons::placeholderPages(n));
    }
}

TEST(Contract, BrokenLessonsAreNamed) {
    auto lesson = [](auto edit) {
        lessons::PlaceholderLesson l = lessons::placeholderLesson(8);
        edit(l);
        return sf::writeMovie(lessons::placeholderMovie(l), true);
    };
    // An empty problem means the movie must pass; otherwise the phrase must appear among the
    // joined problems.
    const struct {
        const char *what;
        std::vector<std::uint8_t> movie;
        const char *problem; // empty: meets the contract
    } cases[] = {
        {"marker -1", lesson([](auto &l) { l.marker = "-1"; }), "-1"},
        {"marker no integer", lesson([](auto &l) { l.marker = "abc"; }), "no integer"},
        {"marker empty", lesson([](auto &l) { l.marker = ""; }), "empty"},
        {"marker hexadecimal", lesson([](auto &l) { l.marker = "$1F"; }), ""},
        {"marker 0", lesson([](auto &l) { l.marker = "0"; }), ""},
        {"page clip under another name", lesson([](auto &l) { l.clipName = "pages"; }), "no page clip"},
        {"page clip name in other case", lesson([](auto &l) { l.clipName = "KOJ2"; }), ""},
        {"page clip of one frame", lesson([](auto &l) { l.pages = 0; }), "1 frame(s)"},
        {"no captions", lesson([](auto &l) { l.captions = false; }),
         "pages 1, 2, 3, 4 of koj2 set no caption"},
        {"no SWF", {'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0}, "does not parse"},
    };
    // These cases show that a hexadecimal marker such as $1F and a marker of 0 pass, that the clip
    // name matches without regard to case, that a clip of one frame fails, and that lesson 8
    // reports pages 1 to 4 when no caption is set.
    for (const auto &c : cases) {
        const store::ContractCheck r = store::checkLessonContract(c.movie);
        if (*c.problem == 0)
            EXPECT_TRUE(r.ok()) << c.what << ": " << allProblems(r);
        else
            EXPECT_NE(allProblems(r).find(c.problem), std::string::npos) << c.what << ": " << allProblems(r);
    }
}

TEST(Contract, CaptionMustReachTheMainTimeline) {
    using C = sf::ActionCode;
    // These are the same two actions as the function body further down, so bodySize covers exactly
    // the push and SetVariable after DefineFunction, leaving the assignment only inside the
    // function.
    const std::vector<sf::Action> body = {push({str("/:tt"), str("x")}), act(C::SetVariable)};
    const auto bodySize = static_cast<std::uint16_t>(sf::encodeActions(body).size());
    // Accepted are paths reaching the main timeline: _root, /, ../ and _level0 with the name in
    // upper case. Also accepted are a member set on _root, a member set on _parent through pool
    // entries 0 to 2, and SetTarget to /. Rejected are tt on the clip itself, another name, an
    // assignment only inside a function, and a name built at run time with StringAdd.
    const struct {
        const char *what;
        std::vector<sf::Action> actions;
        bool ok;
    } cases[] = {
        {"_root.tt", {push({str("_root.tt"), str("x")}), act(C::SetVariable)}, true},
        {"slash syntax /:tt", {push({str("/:tt"), str("x")}), act(C::SetVariable)}, true},
        {"parent ../:tt", {push({str("../:tt"), str("x")}), act(C::SetVariable)}, true},
        {"_level0.TT", {push({str("_level0.TT"), str("x")}), act(C::SetVariable)}, true},
        {"member of _root",
         {push({str("_root")}), act(C::GetVariable), push({str("tt"), str("x")}), act(C::SetMember)},
         true},
        {"member of _parent through the constant pool",
         {sf::makeAction(C::ConstantPool, sf::op::ConstantPool{{"_parent", "tt", "x"}}), push({constant(0)}),
          act(C::GetVariable), push({constant(1), constant(2)}), act(C::SetMember)},
         true},
        {"SetTarget to the root",
         {sf::makeAction(C::SetTarget, sf::op::Text{"/"}), push({str("tt"), str("x")}), act(C::SetVariable)},
         true},
        {"tt of the page clip itself", {push({str("tt"), str("x")}), act(C::SetVariable)}, false},
        {"another variable", {push({str("_root.title"), str("x")}), act(C::SetVariable)}, false},
        {"inside a function only",
         {sf::makeAction(C::DefineFunction, sf::op::DefineFunction{"f", {}, bodySize}),
          push({str("/:tt"), str("x")}), act(C::SetVariable)},
         false},
        {"name computed",
         {push({str("_root.t"), str("t")}), act(C::StringAdd), push({str("x")}), act(C::SetVariable)},
         false},
    };
    for (const auto &c : cases) {
        // Each action list becomes the page script of a fresh one-page movie.
        const store::ContractCheck r = store::checkLessonContract(withPageScript(c.actions));
        EXPECT_EQ(r.ok(), c.ok) << c.what << ": " << allProblems(r);
    }
}
