// Loading for authors: what a movie asks to load arrives at the start of the next frame, through
// the fetch the host installs; without one nothing loads.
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

namespace {

// GetURL2 with the url and target on the stack.
Avm1Assembler &getUrl2(Avm1Assembler &a, const std::string &url, const std::string &target,
                       std::uint8_t flags) {
    return a.push(url).push(target).raw({0x9A, 0x01, 0x00, flags});
}

// Two frames: frame 1 traces and sets fromChild, frame 2 stops, so a clip holding it reports
// _totalframes 2 and "child frame 1" is traced once per load.
std::vector<std::uint8_t> childMovie() {
    MovieBuilder mb(6);
    mb.doAction(Avm1Assembler().trace("child frame 1").setVar("fromChild", "yes").bytes()).showFrame();
    mb.doAction(Avm1Assembler().op(Code::Stop).bytes()).showFrame();
    return mb.bytes();
}

// The bytes of `s` with no terminator, as a fetched text file arrives.
std::vector<std::uint8_t> text(const std::string &s) {
    return {s.begin(), s.end()};
}

// An in-memory host: fetch() gives the player a callback that records every URL asked, found or
// not, in request order, and answers with a copy of the mapped bytes or nullopt for an unknown
// URL.
struct Files {
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> asked;
    swf::display::Player::Fetch fetch() {
        // The callback holds a pointer to this Files, so Files must outlive the player that calls
        // it; each test declares Files before its Player, so it is destroyed after.
        return [this](std::string_view url) -> std::optional<std::vector<std::uint8_t>> {
            asked.emplace_back(url);
            auto it = files.find(std::string(url));
            if (it == files.end())
                return std::nullopt;
            return it->second;
        };
    }
};

// Frame 1 asks for the loads and traces; frame 2 traces what arrived, and stops.
std::vector<std::uint8_t> loaderMovie(const std::vector<std::string> &report) {
    MovieBuilder mb(6);
    // One empty one-frame sprite, placed twice as clips c at depth 1 and d at depth 2, the targets
    // of the loads below.
    SpriteBuilder empty;
    empty.showFrame();
    const std::uint16_t sprite = mb.sprite(empty);
    mb.place(1, sprite, {}, "c").place(2, sprite, {}, "d");
    Avm1Assembler first;
    // c.onData = function () { trace("onData") }, set before the load so the arrival into c has a
    // handler to call.
    first.push("c").op(Code::GetVariable).push("onData");
    first.beginFunction("", {}).trace("onData").endFunction().op(Code::SetMember);
    // Four requests in this order, which the fetch sees in the same order on the next frame: into
    // c, into d, into _level1, and missing.swf into _root, which is never served.
    getUrl2(first, "vars.txt", "c", 0xC0);
    getUrl2(first, "child.swf", "d", 0x40);
    getUrl2(first, "child.swf", "_level1", 0x00);
    getUrl2(first, "missing.swf", "_root", 0x40);
    // lv = new LoadVars(); the pushed 0 is the argument count.
    first.push("lv").push(0.0).push("LoadVars").op(Code::NewObject).op(Code::SetVariable);
    first.push("lv").op(Code::GetVariable).push("onLoad");
    // lv.onLoad = function (ok) { trace("onLoad " + ok) }.
    first.beginFunction("", {"ok"})
        .push("onLoad ")
        .push("ok")
        .op(Code::GetVariable)
        .op(Code::Add2)
        .op(Code::Trace);
    first.endFunction().op(Code::SetMember);
    // trace(lv.load("lv.txt")): the call only queues the request, so it traces true at once with a
    // fetch installed and false without one.
    first.push("lv.txt")
        .push(1.0)
        .push("lv")
        .op(Code::GetVariable)
        .push("load")
        .op(Code::CallMethod)
        .op(Code::Trace);
    // c.a is still undefined here: nothing asked for in this frame has arrived yet.
    first.push("c.a").op(Code::GetVariable).op(Code::Trace);
    mb.doAction(first.bytes()).showFrame();
    // Frame 2 traces each path through GetVariable, which resolves dotted paths such as "d._url",
    // and then stops.
    Avm1Assembler second;
    for (const std::string &path : report)
        second.push(path).op(Code::GetVariable).op(Code::Trace);
    second.op(Code::Stop);
    mb.doAction(second.bytes()).showFrame();
    return mb.bytes();
}

// Frame 2's report, one traced line per path in this order, after frame 1's two lines.
const std::vector<std::string> kReport{
    "c.a",       "c.b",    "d.fromChild", "d._totalframes", "_level1.fromChild", "lv.x",
    "lv.loaded", "d._url", "_url"};

} // namespace

TEST(Loading, LoadsCompleteAtTheStartOfTheNextFrame) {
    Files files;
    files.files["vars.txt"] = text("a=1&b=two+words%21");
    files.files["child.swf"] = childMovie();
    files.files["lv.txt"] = text("x=%41");
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    player.setFetch(files.fetch());
    // A loaded movie's clips give the URL it came from as _url, the first movie's the host's name.
    player.movieUrl = "main.swf";
    std::string error;
    // Loading runs frame 1 at once: lv.load traces "true", c.a "undefined", and the fetch has not
    // been asked anything.
    ASSERT_TRUE(player.load(loaderMovie(kReport), error)) << error;
    EXPECT_EQ(traces, (std::vector<std::string>{"true", "undefined"}));
    EXPECT_TRUE(files.asked.empty());
    traces.clear();
    // One tick starts frame 2: the queued requests are fetched in the order asked, their handlers
    // and the child's frame 1 run, then frame 2 reports.
    player.advance();
    // The report reads c.a "1", c.b "two words!" from "two+words%21" with "+" as a space,
    // d.fromChild "yes", d._totalframes "2", _level1.fromChild "yes", lv.x "A" from "x=%41",
    // lv.loaded "true", d._url "child.swf" and _url "main.swf".
    EXPECT_EQ(files.asked,
              (std::vector<std::string>{"vars.txt", "child.swf", "child.swf", "missing.swf", "lv.txt"}));
    // A failed load leaves its target as it was: the root still plays its own frame 2.
    EXPECT_EQ(traces, (std::vector<std::string>{"onData", "child frame 1", "child frame 1", "onLoad true",
                                                "1", "two words!", "yes", "2", "yes", "A", "true",
                                                "child.swf", "main.swf"}));
}

// Without setFetch lv.load traces false and nothing arrives: d keeps the empty sprite's one frame,
// lv.loaded stays undefined, and with no movieUrl both _url reads trace empty strings.
TEST(Loading, WithoutAFetchNothingLoads) {
    LoadedMovie m(loaderMovie(kReport));
    m.advance(1);
    EXPECT_EQ(m.traces, (std::vector<std::string>{"false", "undefined", "undefined", "undefined", "undefined",
                                                  "1", "undefined", "undefined", "undefined", "", ""}));
}

TEST(Loading, UnloadMovieEmptiesTheClipOnTheNextFrame) {
    Files files;
    files.files["child.swf"] = childMovie();
    MovieBuilder mb(6);
    SpriteBuilder empty;
    empty.showFrame();
    // d starts as an empty one-frame clip.
    mb.place(1, mb.sprite(empty), {}, "d");
    Avm1Assembler first;
    getUrl2(first, "child.swf", "d", 0x40);
    mb.doAction(first.bytes()).showFrame();
    Avm1Assembler second;
    // Frame 2 first sees the child in d (_totalframes 2), then asks for an empty URL into d.
    second.push("d._totalframes").op(Code::GetVariable).op(Code::Trace);
    getUrl2(second, "", "d", 0x40);
    mb.doAction(second.bytes()).showFrame();
    // Frame 3 traces d._totalframes again and stops.
    mb.doAction(
        Avm1Assembler().push("d._totalframes").op(Code::GetVariable).op(Code::Trace).op(Code::Stop).bytes());
    mb.showFrame();
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    player.setFetch(files.fetch());
    std::string error;
    ASSERT_TRUE(player.load(mb.bytes(), error)) << error;
    // The first tick brings the child, whose frame 1 traces before the root's frame 2 script; the
    // second empties d, so frame 3 traces "1".
    player.advance();
    player.advance();
    EXPECT_EQ(traces, (std::vector<std::string>{"child frame 1", "2", "1"}));
    // Emptying d keeps the clip itself, still named "d".
    EXPECT_EQ(player.getVariable("d._name"), std::optional<std::string>("d"));
}

TEST(Loading, VariablesLoadIntoTextFieldsButNotIntoPlainObjects) {
    Files files;
    files.files["vars.txt"] = text("a=1&b=2");
    MovieBuilder mb(6);
    Avm1Assembler first;
    // this.createTextField("t", 1, 0, 0, 10, 10): the arguments are pushed last first, then their
    // count 6.
    first.pushInt(10).pushInt(10).pushInt(0).pushInt(0).pushInt(1).push("t").pushInt(6);
    first.push("this").op(Code::GetVariable).push("createTextField").op(Code::CallMethod).op(Code::Pop);
    // o = {} from an InitObject of zero pairs.
    first.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
    // The same file asked into the text field t and into the plain object o; the fetch is asked
    // only once, and only t gets the variables.
    getUrl2(first, "vars.txt", "t", 0xC0);
    getUrl2(first, "vars.txt", "o", 0xC0);
    mb.doAction(first.bytes()).showFrame();
    Avm1Assembler second;
    for (const char *path : {"t.a", "t.b", "o.a"})
        second.push(path).op(Code::GetVariable).op(Code::Trace);
    second.op(Code::Stop);
    mb.doAction(second.bytes()).showFrame();
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    player.setFetch(files.fetch());
    std::string error;
    ASSERT_TRUE(player.load(mb.bytes(), error)) << error;
    player.advance();
    EXPECT_EQ(files.asked, (std::vector<std::string>{"vars.txt"}));
    EXPECT_EQ(traces, (std::vector<std::string>{"1", "2", "undefined"}));
}

namespace {

// One frame script of a movie of `version`, then `ticks` more frames with `files` to load from.
std::vector<std::string> runLoading(int version, const std::function<void(Avm1Assembler &)> &script,
                                    const std::map<std::string, std::string> &files = {}, int ticks = 1) {
    // Each file's text becomes bytes the fetch serves under its name.
    Files fetch;
    for (const auto &[name, content] : files)
        fetch.files[name] = text(content);
    MovieBuilder mb(version);
    Avm1Assembler a;
    script(a);
    // A Stop ends every script, so the movie stays on its one frame for all `ticks`.
    a.op(Code::Stop);
    mb.doAction(a.bytes()).showFrame();
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    player.setFetch(fetch.fetch());
    std::string error;
    // EXPECT rather than ASSERT, since ASSERT needs a void function; the traces so far are still
    // returned.
    EXPECT_TRUE(player.load(mb.bytes(), error)) << error;
    for (int i = 0; i < ticks; ++i)
        player.advance();
    return traces;
}

// name = ASnative(301, index) on a fresh object o
void loadingNative(Avm1Assembler &a, const char *name, int index) {
    // o = {}, then o[name] = ASnative(301, index); index is pushed before 301 so that 301 is the
    // first argument.
    a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
    a.push("o").op(Code::GetVariable).push(name);
    a.pushInt(index).pushInt(301).pushInt(2).push("ASnative").op(Code::CallFunction).op(Code::SetMember);
}

void traceMember(Avm1Assembler &a, const char *object, const char *name) {
    // trace(object[name]); object is read as a variable, so "this" works inside a function.
    a.push(object).op(Code::GetVariable).push(name).op(Code::GetMember).op(Code::Trace);
}

void callOn(Avm1Assembler &a, const char *object, const char *method, std::vector<std::string> args) {
    // Arguments are pushed last first so the first ends on top; the call's result stays on the
    // stack for the caller to Pop or Trace.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.push(*it);
    a.pushInt(static_cast<int>(args.size())).push(object).op(Code::GetVariable).push(method);
    a.op(Code::CallMethod);
}

// One case of the table test: a label shown on failure, the movie's SWF version, its frame script,
// the files to serve, and every line traced through one tick.
struct LoadingCase {
    const char *what;
    int version;
    std::function<void(Avm1Assembler &)> script;
    std::map<std::string, std::string> files;
    std::vector<std::string> traces;
};

} // namespace

TEST(Loading, TheLoadingNativesOnAnyObject) {
    const LoadingCase cases[] = {
        {"decode sets each pair, unescaped, as a string",
         6,
         [](Avm1Assembler &a) {
             // decode("a=1&b%3D=x+y&=skipped&c") is checked for o.a "1", o["b="] "x y" with the
             // escape and "+" undone, and o.c "" for a bare name.
             loadingNative(a, "decode", 3);
             callOn(a, "o", "decode", {"a=1&b%3D=x+y&=skipped&c"});
             a.op(Code::Pop);
             traceMember(a, "o", "a");
             traceMember(a, "o", "b=");
             traceMember(a, "o", "c");
         },
         {},
         {"1", "x y", ""}},
        {"load counts from nothing, and the bytes when they arrive; a failed load keeps them",
         6,
         [](Avm1Assembler &a) {
             // o.load() with no URL traces false; onData then traces its argument and
             // this._bytesLoaded.
             loadingNative(a, "load", 0);
             callOn(a, "o", "load", {});
             a.op(Code::Trace);
             a.push("o").op(Code::GetVariable).push("onData");
             a.beginFunction("", {"s"}).push("s").op(Code::GetVariable).op(Code::Trace);
             traceMember(a, "this", "_bytesLoaded");
             a.endFunction().op(Code::SetMember);
             // o.load("data.txt") traces true while _bytesLoaded is 0 and loaded false; the tick
             // calls onData with "12345" and 5, then the unserved "../outside.txt" calls it with
             // undefined and leaves _bytesLoaded at 5.
             callOn(a, "o", "load", {"data.txt"});
             a.op(Code::Trace);
             traceMember(a, "o", "_bytesLoaded");
             traceMember(a, "o", "loaded");
             callOn(a, "o", "load", {"../outside.txt"});
             a.op(Code::Pop);
         },
         {{"data.txt", "12345"}},
         {"false", "true", "0", "false", "12345", "5", "undefined", "5"}},
        {"LoadVars writes its variables back as a query string, newest first as for..in lists them",
         6,
         [](Avm1Assembler &a) {
             // lv["a b"] = "1&2", then lv.z = "3": toString lists z first and escapes the space
             // and "&", giving "z=3&a%20b=1%262".
             a.push("lv").pushInt(0).push("LoadVars").op(Code::NewObject).op(Code::SetVariable);
             a.push("lv").op(Code::GetVariable).push("a b").push("1&2").op(Code::SetMember);
             a.push("lv").op(Code::GetVariable).push("z").push("3").op(Code::SetMember);
             callOn(a, "lv", "toString", {});
             a.op(Code::Trace);
             // One addRequestHeader call with a name and a value leaves _customHeaders with length
             // 2.
             callOn(a, "lv", "addRequestHeader", {"Key", "Value"});
             a.op(Code::Pop);
             a.push("lv").op(Code::GetVariable).push("_customHeaders").op(Code::GetMember).push("length");
             a.op(Code::GetMember).op(Code::Trace);
         },
         {},
         {"z=3&a%20b=1%262", "2"}},
        {"SWF 5 movies have no LoadVars members",
         5,
         [](Avm1Assembler &a) {
             // typeof LoadVars.prototype.load, which SWF 5 gives as "undefined".
             a.push("LoadVars").op(Code::GetVariable).push("prototype").op(Code::GetMember).push("load");
             a.op(Code::GetMember).op(Code::TypeOf).op(Code::Trace);
         },
         {},
         {"undefined"}},
        {"no camera, no stored objects",
         6,
         [](Avm1Assembler &a) {
             // Camera.get() and SharedObject.getLocal("name") both trace null, while
             // Video.prototype.attachVideo is still a function.
             callOn(a, "Camera", "get", {});
             a.op(Code::Trace);
             callOn(a, "SharedObject", "getLocal", {"name"});
             a.op(Code::Trace);
             a.push("Video").op(Code::GetVariable).push("prototype").op(Code::GetMember).push("attachVideo");
             a.op(Code::GetMember).op(Code::TypeOf).op(Code::Trace);
         },
         {},
         {"null", "null", "function"}},
        {"a file list broadcasts to listeners of its own and holds no files",
         8,
         [](Avm1Assembler &a) {
             // f = new flash.net.FileReferenceList(), through NewMethod on the flash.net object
             // with zero arguments.
             a.push("f").pushInt(0).push("flash").op(Code::GetVariable).push("net").op(Code::GetMember);
             a.push("FileReferenceList").op(Code::NewMethod).op(Code::SetVariable);
             // Both arrays start empty, and f's addListener, own or inherited, traces as "[type
             // Function]".
             for (const char *member : {"_listeners", "fileList"}) {
                 a.push("f").op(Code::GetVariable).push(member).op(Code::GetMember).push("length");
                 a.op(Code::GetMember).op(Code::Trace);
             }
             traceMember(a, "f", "addListener");
         },
         {},
         {"0", "0", "[type Function]"}},
    };
    // Each case runs in a player of its own over one tick; the label names the failing case.
    for (const LoadingCase &c : cases)
        EXPECT_EQ(runLoading(c.version, c.script, c.files), c.traces) << c.what;
}

TEST(Loading, AMovieClipLoaderTellsItsListenersHowEachLoadWent) {
    Files files;
    files.files["child.swf"] = childMovie();
    files.files["notamovie.txt"] = text("hello");
    MovieBuilder mb(7);
    SpriteBuilder empty;
    empty.showFrame();
    mb.place(1, mb.sprite(empty), {}, "d")
        .place(2, mb.sprite(empty), {}, "e")
        .place(3, mb.sprite(empty), {}, "f");
    Avm1Assembler a;
    // l = new MovieClipLoader(), with no arguments.
    a.push("l").pushInt(0).push("MovieClipLoader").op(Code::NewObject).op(Code::SetVariable);
    // l.<event> = function (m, x, y) { trace(event + " " + m._name + " " + x + " " + y) }
    for (const char *event :
         {"onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadInit", "onLoadError"}) {
        a.push("l").op(Code::GetVariable).push(event);
        // Each handler gets its event's name as a string constant built while assembling, so the
        // traced line names the event.
        a.beginFunction("", {"m", "x", "y"}).push(std::string(event) + " ").push("m").op(Code::GetVariable);
        a.push("_name")
            .op(Code::GetMember)
            .op(Code::Add2)
            .push(" ")
            .op(Code::Add2)
            .push("x")
            .op(Code::GetVariable);
        a.op(Code::Add2)
            .push(" ")
            .op(Code::Add2)
            .push("y")
            .op(Code::GetVariable)
            .op(Code::Add2)
            .op(Code::Trace);
        a.endFunction().op(Code::SetMember);
    }
    // A movie into d, an unserved URL into e, a text file that is no movie into f, and a target
    // with no clip.
    const std::pair<const char *, const char *> loads[] = {
        {"child.swf", "d"}, {"missing.swf", "e"}, {"notamovie.txt", "f"}, {"child.swf", "nowhere"}};
    for (const auto &[url, target] : loads) {
        // l.loadClip(url, target): target is pushed first so url is the first argument; each
        // result is traced.
        a.push(target).push(url).pushInt(2).push("l").op(Code::GetVariable).push("loadClip");
        a.op(Code::CallMethod).op(Code::Trace);
    }
    a.op(Code::Stop);
    mb.doAction(a.bytes()).showFrame();
    swf::display::Player player;
    std::vector<std::string> traces;
    player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
    player.setFetch(files.fetch());
    std::string error;
    ASSERT_TRUE(player.load(mb.bytes(), error)) << error;
    // Only the call with no such target returns false; the other three return true before anything
    // is fetched.
    EXPECT_EQ(traces, (std::vector<std::string>{"true", "true", "true", "false"}));
    traces.clear();
    player.advance();
    // The progress line carries the child's full byte count twice, so it is built from the same
    // builder's output.
    const std::string size = std::to_string(childMovie().size());
    // For d the events come as start, progress, complete, then the child's frame 1, then init; e
    // fails as URLNotFound and f as LoadNeverCompleted, each with 0, and the call with no target
    // sends nothing.
    EXPECT_EQ(traces, (std::vector<std::string>{
                          "onLoadStart d undefined undefined", "onLoadProgress d " + size + " " + size,
                          "onLoadComplete d 0 undefined", "child frame 1", "onLoadInit d undefined undefined",
                          "onLoadError e URLNotFound 0", "onLoadError f LoadNeverCompleted 0"}));
}

TEST(Loading, ALoadedMovieWhoseClipLocksTheRootIsItsOwnRoot) {
    // The loaded movie traces _root._name; a clip with _lockroot set is _root to the code inside
    // it where SWF 7 takes part: a SWF 7 first level, or a SWF 7 movie loaded into the clip. Two
    // SWF 6 movies ignore it, and a clip without it is no root.
    struct Case {
        // root and child are the SWF versions of the loading movie and of child.swf.
        int root, child;
        std::vector<std::string> traces; // plain._lockroot, e's _root, the children's _root
    };
    // With {6, 7} only the SWF 7 child in locked sees "locked"; with {7, 6} e is its own _root and
    // the SWF 6 child in locked also sees "locked". The root's own _name traces as "".
    const Case cases[] = {
        {6, 6, {"false", "", "", ""}},
        {6, 7, {"false", "", "", "locked"}},
        {7, 6, {"false", "e", "", "locked"}},
    };
    for (const Case &c : cases) {
        Files files;
        MovieBuilder child(c.child);
        child.doAction(Avm1Assembler()
                           .push("_root")
                           .op(Code::GetVariable)
                           .push("_name")
                           .op(Code::GetMember)
                           .op(Code::Trace)
                           .op(Code::Stop)
                           .bytes());
        child.showFrame();
        files.files["child.swf"] = child.bytes();
        MovieBuilder mb(c.root);
        SpriteBuilder empty;
        empty.showFrame();
        const std::uint16_t sprite = mb.sprite(empty);
        mb.place(1, sprite, {}, "plain").place(2, sprite, {}, "locked");
        Avm1Assembler first;
        // locked._lockroot = true before either load; plain is left alone and traces false.
        first.push("locked").op(Code::GetVariable).push("_lockroot").push(true).op(Code::SetMember);
        first.push("plain").op(Code::GetVariable).push("_lockroot").op(Code::GetMember).op(Code::Trace);
        getUrl2(first, "child.swf", "plain", 0x40);
        getUrl2(first, "child.swf", "locked", 0x40);
        // createEmptyMovieClip("e", 3), called as a plain function, then e._lockroot = true and
        // trace(e._root._name).
        first.pushInt(3)
            .push("e")
            .pushInt(2)
            .push("createEmptyMovieClip")
            .op(Code::CallFunction)
            .op(Code::Pop);
        first.push("e").op(Code::GetVariable).push("_lockroot").push(true).op(Code::SetMember);
        first.push("e")
            .op(Code::GetVariable)
            .push("_root")
            .op(Code::GetMember)
            .push("_name")
            .op(Code::GetMember);
        first.op(Code::Trace).op(Code::Stop);
        mb.doAction(first.bytes()).showFrame();
        swf::display::Player player;
        std::vector<std::string> traces;
        player.setTraceHandler([&](const std::string &s) { traces.push_back(s); });
        player.setFetch(files.fetch());
        std::string error;
        ASSERT_TRUE(player.load(mb.bytes(), error)) << error;
        // One tick brings both children, whose _root._name lines follow in the order plain, then
        // locked.
        player.advance();
        EXPECT_EQ(traces, c.traces) << "SWF " << c.root << " loading SWF " << c.child;
    }
}
