// Sound objects: the timeline whose settings they change (looked up by path at each call, from
// the calling code's timeline), the integers volume, pan and matrix are kept as, the settings of
// their own a loaded sound gets, and the members the prototype shows each version.
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "loaded_movie.h"

#include <gtest/gtest.h>

#include <functional>

using fixtures::Avm1Assembler;
using Code = swf::format::ActionCode;

namespace {

// name = new Sound(args...)
void newSound(Avm1Assembler &a, const char *name, const std::function<void(Avm1Assembler &)> &args,
              int count) {
    // The name goes on the stack first so SetVariable finds it under the new object. `args` must
    // push the constructor's arguments last one first, and `count` must equal how many it pushes,
    // or NewObject takes the wrong values.
    a.push(name);
    args(a);
    a.pushInt(count).push("Sound").op(Code::NewObject).op(Code::SetVariable);
}

// Pushes nothing. It pairs with a count of 0 to make a Sound with no target.
void noArgs(Avm1Assembler &) {}

// Pushes the value of the variable `clip`, so the target is the clip object itself and not its
// name as a string. The lambda keeps only the pointer, so the text must outlive the script build,
// as string literals do.
std::function<void(Avm1Assembler &)> clipArg(const char *clip) {
    return [clip](Avm1Assembler &a) { a.push(clip).op(Code::GetVariable); };
}

// Calls name.method(args...) and pops the result, because these calls matter only for the settings
// they change.
void call(Avm1Assembler &a, const char *name, const char *method,
          const std::function<void(Avm1Assembler &)> &args, int count) {
    args(a);
    a.pushInt(count).push(name).op(Code::GetVariable).push(method).op(Code::CallMethod).op(Code::Pop);
}

// Calls a method with no arguments and traces what it returns, so each traceCall adds exactly one
// line to the trace list.
void traceCall(Avm1Assembler &a, const char *name, const char *method) {
    a.pushInt(0).push(name).op(Code::GetVariable).push(method).op(Code::CallMethod).op(Code::Trace);
}

std::function<void(Avm1Assembler &)> number(double n) {
    return [n](Avm1Assembler &a) { a.push(n); };
}

// One scenario: `version` is the SWF version the movie is built as, and `traces` are the trace
// lines expected, in order.
struct Case {
    const char *what;
    int version;
    std::function<void(Avm1Assembler &)> script;
    std::vector<std::string> traces;
};

// Pushes Sound.prototype.
Avm1Assembler &soundPrototype(Avm1Assembler &a) {
    // Returns the assembler so the caller can chain the member name and the ops that read or
    // change it.
    return a.push("Sound").op(Code::GetVariable).push("prototype").op(Code::GetMember);
}

} // namespace

TEST(SoundObjects, TargetsSettingsAndMembers) {
    const Case cases[] = {
        {"volume and pan are integers of any value, the pan unclamped",
         6,
         [](Avm1Assembler &a) {
             newSound(a, "s", noArgs, 0);
             // 7.9 reads back as 7 and the string "x" as 0, because the volume is kept as an
             // integer.
             call(a, "s", "setVolume", number(7.9), 1);
             traceCall(a, "s", "getVolume");
             call(
                 a, "s", "setVolume", [](Avm1Assembler &b) { b.push("x"); }, 1);
             traceCall(a, "s", "getVolume");
             call(a, "s", "setPan", number(120), 1);
             traceCall(a, "s", "getPan");
             // After setPan(120) the ll channel reads -20, which is 100 minus 120. The pan was
             // stored unclamped.
             a.pushInt(0).push("s").op(Code::GetVariable).push("getTransform").op(Code::CallMethod);
             a.push("ll").op(Code::GetMember).op(Code::Trace);
         },
         {"7", "0", "80", "-20"}},
        {"setTransform takes every channel, a missing one as 0; the pan reads the weaker side",
         6,
         [](Avm1Assembler &a) {
             newSound(a, "s", noArgs, 0);
             // InitObject with a count of 2 pops two name/value pairs, giving t = {ll: 100, rr:
             // -300}. The lr and rl channels are not given and are taken as 0, so lr reads 0.
             a.push("t").push("ll").pushInt(100).push("rr").pushInt(-300).pushInt(2).op(Code::InitObject);
             a.op(Code::SetVariable);
             call(a, "s", "setTransform", clipArg("t"), 1);
             traceCall(a, "s", "getPan");
             a.pushInt(0).push("s").op(Code::GetVariable).push("getTransform").op(Code::CallMethod);
             a.push("lr").op(Code::GetMember).op(Code::Trace);
         },
         {"200", "0"}},
        {"a clip target is its path: renamed, the clip is no longer the sound's",
         6,
         [](Avm1Assembler &a) {
             emptyClip(a, "a", 1);
             newSound(a, "s", clipArg("a"), 1);
             call(a, "s", "setVolume", number(30), 1);
             traceCall(a, "s", "getVolume");
             // Renaming clip a to b leaves the path "a" naming no clip, so getVolume reads
             // undefined. A new clip named a then becomes the target, with fresh settings at 100.
             a.push("a").op(Code::GetVariable).push("_name").push("b").op(Code::SetMember);
             traceCall(a, "s", "getVolume");
             emptyClip(a, "a", 2);
             traceCall(a, "s", "getVolume");
         },
         {"30", "undefined", "100"}},
        {"a path names no clip until one is there",
         6,
         [](Avm1Assembler &a) {
             // A string target is a path. getVolume is undefined until a clip named a exists.
             newSound(
                 a, "s", [](Avm1Assembler &b) { b.push("a"); }, 1);
             traceCall(a, "s", "getVolume");
             emptyClip(a, "a", 1);
             traceCall(a, "s", "getVolume");
         },
         {"undefined", "100"}},
        {"a clip's settings are apart from the movie's",
         6,
         [](Avm1Assembler &a) {
             newSound(a, "g", noArgs, 0);
             newSound(
                 a, "r", [](Avm1Assembler &b) { b.push("this").op(Code::GetVariable); }, 1);
             // Only g's volume changes. r, which targets `this`, still reads 100.
             call(a, "g", "setVolume", number(20), 1);
             traceCall(a, "r", "getVolume");
             traceCall(a, "g", "getVolume");
         },
         {"100", "20"}},
        {"loadSound gives settings of its own, fresh at each load, kept when the clip goes",
         6,
         [](Avm1Assembler &a) {
             emptyClip(a, "a", 1);
             newSound(a, "s", clipArg("a"), 1);
             call(a, "s", "setVolume", number(30), 1);
             // Arguments are pushed last first, so this is loadSound("x.mp3", true). After the
             // load, s reads 100 and not the 30 set on clip a. The 40 set next stays with the
             // loaded sound: t, which targets a, still reads 30, and s keeps 40 after a is
             // removed. A second load resets s to 100.
             call(
                 a, "s", "loadSound", [](Avm1Assembler &b) { b.pushBool(true).push("x.mp3"); }, 2);
             traceCall(a, "s", "getVolume");
             call(a, "s", "setVolume", number(40), 1);
             newSound(a, "t", clipArg("a"), 1);
             traceCall(a, "t", "getVolume");
             a.pushInt(0)
                 .push("a")
                 .op(Code::GetVariable)
                 .push("removeMovieClip")
                 .op(Code::CallMethod)
                 .op(Code::Pop);
             traceCall(a, "s", "getVolume");
             call(
                 a, "s", "loadSound", [](Avm1Assembler &b) { b.pushBool(true).push("x.mp3"); }, 2);
             traceCall(a, "s", "getVolume");
         },
         {"100", "30", "40", "100"}},
        {"SWF 5: no target is the movie's sounds, an undefined one shared settings of their own",
         5,
         [](Avm1Assembler &a) {
             newSound(a, "g", noArgs, 0);
             newSound(
                 a, "u", [](Avm1Assembler &b) { b.pushUndefined(); }, 1);
             newSound(
                 a, "r", [](Avm1Assembler &b) { b.push("this").op(Code::GetVariable); }, 1);
             // In SWF 5, u2, made with an undefined target like u, reads u's 20. g reads 10, so
             // the 30 set through r did not reach g.
             call(a, "g", "setVolume", number(10), 1);
             call(a, "u", "setVolume", number(20), 1);
             call(a, "r", "setVolume", number(30), 1);
             newSound(
                 a, "u2", [](Avm1Assembler &b) { b.pushUndefined(); }, 1);
             for (const char *s : {"g", "u2", "r"})
                 traceCall(a, s, "getVolume");
         },
         {"10", "20", "30"}},
        {"SWF 5 movies have no loading or streaming members",
         5,
         [](Avm1Assembler &a) {
             // typeof of each member of Sound.prototype in a SWF 5 movie.
             for (const char *m : {"loadSound", "getDuration", "setVolume"})
                 soundPrototype(a).push(m).op(Code::GetMember).op(Code::TypeOf).op(Code::Trace);
         },
         {"undefined", "undefined", "function"}},
        {"the prototype's methods stay, and the policy setting takes no value",
         6,
         [](Avm1Assembler &a) {
             // Sets start to 1, deletes stop and stores true in checkPolicyFile. The traces show
             // start and stop still functions and checkPolicyFile still undefined.
             soundPrototype(a).push("start").pushInt(1);
             a.op(Code::SetMember);
             soundPrototype(a).push("stop");
             a.op(Code::Delete).op(Code::Pop);
             soundPrototype(a).push("checkPolicyFile");
             a.pushBool(true).op(Code::SetMember);
             for (const char *m : {"start", "stop", "checkPolicyFile"})
                 soundPrototype(a).push(m).op(Code::GetMember).op(Code::TypeOf).op(Code::Trace);
         },
         {"function", "function", "undefined"}},
    };
    // Each case builds its own movie, so no settings carry over from one case to the next. c.what
    // names the failing case.
    for (const Case &c : cases)
        EXPECT_EQ(scriptTraces(c.version, c.script), c.traces) << c.what;
}
