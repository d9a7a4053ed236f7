// The built-in classes as movies of each version see them: a table of script cases per class,
// each one frame script of a movie built with the project's writer, checked by its trace output.
#include "display/loaded_movie.h"
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"

#include <gtest/gtest.h>

#include <functional>

using fixtures::Avm1Assembler;
using fixtures::MovieBuilder;
using Code = swf::format::ActionCode;

namespace {

using Script = std::function<void(Avm1Assembler &)>;

// One scripted case: `what` names it in a failure message, `version` is the SWF version the movie
// is built for, `script` writes the frame's actions, and `traces` lists every trace line the movie
// must print, in order.
struct Case {
    const char *what;
    int version;
    Script script;
    // Compared whole against the movie's output, so a missing, extra or reordered line fails the
    // case just as a wrong value does.
    std::vector<std::string> traces;
};

// Builds a movie of the given version with the whole script as a single action block on its first
// frame, loads it and returns the lines it traced.
std::vector<std::string> run(int version, const Script &script) {
    MovieBuilder mb(version);
    Avm1Assembler a;
    // The script fills a fresh assembler, so nothing from an earlier case is left in the bytes.
    script(a);
    // The action block goes in before showFrame so that it belongs to the frame that showFrame
    // closes.
    mb.doAction(a.bytes());
    mb.showFrame();
    // Loading the built bytes runs the frame; only its trace output is kept.
    return LoadedMovie(mb.bytes()).traces;
}

// Each case gets its own movie, so no variable or flag set by one case is seen by the next.
void check(const std::vector<Case> &cases) {
    for (const Case &c : cases)
        EXPECT_EQ(run(c.version, c.script), c.traces) << c.what << " (SWF " << c.version << ")";
}

// Pushes the value of a variable path such as "o" or "Object.prototype".
void get(Avm1Assembler &a, const std::string &path) {
    // Only the first segment is looked up as a variable; each later one is read as a member of the
    // value left on the stack. "Object.prototype" becomes push "Object", GetVariable, push
    // "prototype", GetMember. A path without a dot gives just the GetVariable.
    std::size_t dot = path.find('.');
    a.push(path.substr(0, dot)).op(Code::GetVariable);
    while (dot != std::string::npos) {
        std::size_t next = path.find('.', dot + 1);
        // The segment runs from just after one dot to just before the next: for "a.bc.d", dot is 1
        // and next is 4, so the length is 4 - 1 - 1 = 2 and the segment is "bc"; after the last
        // dot npos takes the rest.
        a.push(path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1))
            .op(Code::GetMember);
        // Once no dot remains, next is npos and the loop ends after that last segment.
        dot = next;
    }
}

// Leaves nothing on the stack: the value read is consumed by Trace.
void traceOf(Avm1Assembler &a, const std::string &path) {
    get(a, path);
    a.op(Code::Trace);
}

// TypeOf turns the value into its type name first, so a missing name traces as "undefined" and a
// function as "function" rather than as its text.
void traceTypeOf(Avm1Assembler &a, const std::string &path) {
    get(a, path);
    a.op(Code::TypeOf).op(Code::Trace);
}

// obj.method(args) with the arguments pushed by `args` (last argument first), count given.
void callMethod(Avm1Assembler &a, const std::string &obj, const std::string &method, int count,
                const Script &args) {
    // CallMethod takes the method name, then the object, then the count, then that many arguments
    // off the stack, so the arguments go in first, last one first, leaving the first argument
    // nearest the count. The call's result stays on the stack for the caller to trace or pop.
    args(a);
    a.pushInt(count);
    get(a, obj);
    // The object and the name go in last, so they are the first two values CallMethod takes.
    a.push(method).op(Code::CallMethod);
}

void newObject(Avm1Assembler &a, const char *name) {
    // InitObject with a count of 0 makes an empty object; the name is pushed before it so that
    // SetVariable finds the name under the value.
    a.push(name).pushInt(0).op(Code::InitObject).op(Code::SetVariable);
}

// ASSetPropFlags(obj, name, set, clear)
void setFlags(Avm1Assembler &a, const std::string &obj, const std::string &name, int set, int clear) {
    // The four arguments go in reversed, clear first and the object last, so the object is the
    // first argument and clear the fourth.
    a.pushInt(clear).pushInt(set).push(name);
    get(a, obj);
    // 4 is the argument count CallFunction reads; the function's result is popped so the stack is
    // left as it was.
    a.pushInt(4).push("ASSetPropFlags").op(Code::CallFunction).op(Code::Pop);
}

void hasOwn(Avm1Assembler &a, const std::string &obj, const std::string &name) {
    // hasOwnProperty is called with the one name as its only argument, and its boolean result is
    // traced.
    callMethod(a, obj, "hasOwnProperty", 1, [&](Avm1Assembler &b) { b.push(name); });
    a.op(Code::Trace);
}

} // namespace

TEST(Classes, Object) {
    check({
        {"registerClass takes a symbol name and a class",
         6,
         [](Avm1Assembler &a) {
             // With no arguments, and then with only a symbol name, registerClass gives false;
             // only the third call, with the class as second argument, gives true.
             callMethod(a, "Object", "registerClass", 0, [](Avm1Assembler &) {});
             a.op(Code::Trace);
             callMethod(a, "Object", "registerClass", 1, [](Avm1Assembler &b) { b.push("sym"); });
             a.op(Code::Trace);
             callMethod(a, "Object", "registerClass", 2,
                        [](Avm1Assembler &b) { b.push("Object").op(Code::GetVariable).push("sym"); });
             a.op(Code::Trace);
         },
         {"false", "false", "true"}},
        {"__proto__ is an own property that cannot be enumerated or deleted",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             hasOwn(a, "o", "__proto__");
             // isPropertyEnumerable on the name gives the second line, false.
             callMethod(a, "o", "isPropertyEnumerable", 1, [](Avm1Assembler &b) { b.push("__proto__"); });
             a.op(Code::Trace);
             get(a, "o");
             // Delete takes the name and the object and leaves whether the deletion happened; the
             // expected "false" means __proto__ stays.
             a.push("__proto__").op(Code::Delete).op(Code::Trace);
             get(a, "o.__proto__");
             get(a, "Object.prototype");
             // StrictEquals on the link still there and Object.prototype traces the last line,
             // true.
             a.op(Code::StrictEquals).op(Code::Trace);
         },
         {"true", "false", "false", "true"}},
        {"once deleted, __proto__ no longer links the chain",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             // Clearing flag 2 on __proto__ is what lets the Delete that follows succeed, as the
             // expected "true" shows.
             setFlags(a, "o", "__proto__", 0, 2);
             get(a, "o");
             a.push("__proto__").op(Code::Delete).op(Code::Trace);
             // With the link gone, the lookup of toString has nowhere else to go, so its type
             // traces "undefined".
             traceTypeOf(a, "o.toString");
         },
         {"true", "undefined"}},
        {"the methods SWF 6 added are hidden from SWF 5",
         5,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             // Read as SWF 5, only toString of these five names is found; the other four trace as
             // undefined.
             for (const char *m : {"hasOwnProperty", "addProperty", "watch", "isPrototypeOf", "toString"})
                 traceTypeOf(a, std::string("o.") + m);
         },
         {"undefined", "undefined", "undefined", "undefined", "function"}},
        {"ASnative(101, 5) is hasOwnProperty in any version",
         5,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             get(a, "o");
             // o.x = 1, so the first call below finds an own property and the second does not.
             a.push("x").pushInt(1).op(Code::SetMember);
             get(a, "o");
             // ASnative is called with two arguments, pushed in reverse: 5 goes in before 101, so
             // the call is ASnative(101, 5); its result is stored as o.has by the SetMember after
             // it.
             a.push("has").pushInt(5).pushInt(101).pushInt(2).push("ASnative").op(Code::CallFunction);
             a.op(Code::SetMember);
             // o.has("x") is true; o.has("y") on the next call is false, though the movie is of
             // SWF 5.
             callMethod(a, "o", "has", 1, [](Avm1Assembler &b) { b.push("x"); });
             a.op(Code::Trace);
             callMethod(a, "o", "has", 1, [](Avm1Assembler &b) { b.push("y"); });
             a.op(Code::Trace);
         },
         {"true", "false"}},
        {"__resolve answers a name found nowhere, with the name",
         5,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             get(a, "o");
             a.push("__resolve");
             // The handler takes the name it is asked for as n and returns "got " joined with it
             // by Add2.
             a.beginFunction("", {"n"}).push("got ").push("n").op(Code::GetVariable).op(Code::Add2);
             a.op(Code::Return).endFunction();
             // SetMember takes the function, the name "__resolve" and o from under it.
             a.op(Code::SetMember);
             get(a, "o");
             a.push("x").pushInt(1).op(Code::SetMember);
             // x is an own property, so the handler is not asked and 1 is traced; only the missing
             // name reaches it.
             traceOf(a, "o.x");
             traceOf(a, "o.missing");
         },
         {"1", "got missing"}},
        {"a variable found nowhere goes to the __resolve of a with object",
         5,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             get(a, "o");
             a.push("__resolve");
             a.beginFunction("", {"n"}).push("got ").push("n").op(Code::GetVariable).op(Code::Add2);
             a.op(Code::Return).endFunction();
             a.op(Code::SetMember);
             // "here" is set in the timeline's scope, not on o.
             a.push("here").pushInt(1).op(Code::SetVariable);
             get(a, "o");
             // The object on the stack (o) becomes the innermost scope until endWith.
             a.beginWith();
             // The expected "1" shows the whole scope chain is searched, and the timeline's "here"
             // found, before the with object's __resolve is asked; only "missing", found nowhere,
             // goes to it.
             traceOf(a, "here");
             traceOf(a, "missing");
             a.endWith();
         },
         {"1", "got missing"}},
        {"addProperty takes a function or null as setter",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             // The helper captures the outer assembler by reference; each call adds the same
             // property p with a getter returning 2 and the setter given, then traces what
             // addProperty returns.
             auto add = [&](const Script &setter) {
                 callMethod(a, "o", "addProperty", 3, [&](Avm1Assembler &b) {
                     // The setter goes in first, so it is the third argument, after the name "p"
                     // and the getter.
                     setter(b);
                     b.beginFunction("", {}).push(2.0).op(Code::Return).endFunction();
                     b.push("p");
                 });
                 a.op(Code::Trace);
             };
             // An undefined setter and a number are refused (false, false); null is taken (true),
             // and o.p then reads 2 through the getter.
             add([](Avm1Assembler &b) { b.pushUndefined(); });
             add([](Avm1Assembler &b) { b.pushInt(10); });
             add([](Avm1Assembler &b) { b.pushNull(); });
             traceOf(a, "o.p");
         },
         {"false", "false", "true", "2"}},
        {"ASSetNative names natives; a leading 6 to 9 is the name's version",
         5,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             // The arguments go in reversed: the text of names and 101 first, then o, so with the
             // count of 3 the call is ASSetNative(o, 101, "a,6b").
             a.push("a,6b").pushInt(101);
             get(a, "o");
             // The result of ASSetNative is popped; only the members it leaves on o are traced.
             a.pushInt(3).push("ASSetNative").op(Code::CallFunction).op(Code::Pop);
             traceTypeOf(a, "o.a");
             // b, named with a leading 6, reads as undefined in this SWF 5 movie; a, with no
             // number, is a function.
             traceTypeOf(a, "o.b");
             // Clearing flag 128, the flag the PropertyFlags cases show hides a name from SWF 5,
             // makes b read as a function.
             setFlags(a, "o", "b", 0, 128);
             traceTypeOf(a, "o.b");
         },
         {"function", "undefined", "function"}},
    });
}

TEST(Classes, GlobalClassesOfTheMoment) {
    // What a script makes takes the prototype the global class has when it is made.
    check({
        {"a function and its prototype object take the global Function and Object prototypes",
         6,
         [](Avm1Assembler &a) {
             get(a, "_global");
             // _global.Function is replaced by a fresh function; f, defined after it, has that new
             // function's prototype as its __proto__.
             a.push("Function").beginFunction("", {}).endFunction().op(Code::SetMember);
             a.beginFunction("f", {}).endFunction();
             get(a, "f.__proto__");
             get(a, "Function.prototype");
             // "Function" is looked up at this point, so it names the replacement set above, and
             // the first line is true.
             a.op(Code::StrictEquals).op(Code::Trace);
             get(a, "_global.Object");
             // Object.prototype is set to the number 23: the prototype object of g made next, and
             // a new object, both link to 23.
             a.push("prototype").pushInt(23).op(Code::SetMember);
             a.beginFunction("g", {}).endFunction();
             traceOf(a, "g.prototype.__proto__");
             // The same empty-object sequence as newObject, written out.
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             traceOf(a, "o.__proto__");
             get(a, "_global");
             // With _global.Object now 42, a number with no prototype, an object made afterwards
             // has an undefined __proto__.
             a.push("Object").pushInt(42).op(Code::SetMember);
             a.push("o").pushInt(0).op(Code::InitObject).op(Code::SetVariable);
             traceOf(a, "o.__proto__");
         },
         {"true", "23", "23", "undefined"}},
        {"createEmptyMovieClip takes the global MovieClip prototype",
         6,
         [](Avm1Assembler &a) {
             get(a, "_global");
             // _global.MovieClip is replaced before the clip is made.
             a.push("MovieClip").beginFunction("", {}).endFunction().op(Code::SetMember);
             // The two arguments go in reversed, so the call is createEmptyMovieClip("c", 0); its
             // result is popped and the new clip is then reached by its name c.
             a.pushInt(0).push("c").pushInt(2).push("createEmptyMovieClip").op(Code::CallFunction);
             a.op(Code::Pop);
             get(a, "c.__proto__");
             get(a, "MovieClip.prototype");
             // The new clip's __proto__ is the replacement class's prototype, not the one it
             // replaced.
             a.op(Code::StrictEquals).op(Code::Trace);
         },
         {"true"}},
    });
}

TEST(Classes, PropertyFlags) {
    // A property flagged for a later version still exists (it is listed and owned) but reads as
    // undefined; clearing the flag shows it.
    auto versionFlag = [](int flag) {
        // The script sets o.p = 7, sets `flag` on p, reads p, clears the same flag and reads p
        // again; the two lines are the read with the flag and the read without it.
        return [flag](Avm1Assembler &a) {
            newObject(a, "o");
            get(a, "o");
            a.push("p").pushInt(7).op(Code::SetMember);
            // Only `flag` is set and nothing cleared, so p keeps every other flag it had.
            setFlags(a, "o", "p", flag, 0);
            traceOf(a, "o.p");
            setFlags(a, "o", "p", 0, flag);
            traceOf(a, "o.p");
        };
    };
    // Flags 128 and 1024 hide a name from the movie's version and below, as the SWF 5 and SWF 6
    // lines show; 256 hides it from SWF 6 alone.
    check({
        {"flag 128 hides a name from SWF 5", 5, versionFlag(128), {"undefined", "7"}},
        {"flag 128 leaves SWF 6 alone", 6, versionFlag(128), {"7", "7"}},
        {"flag 1024 hides a name from SWF 6", 6, versionFlag(1024), {"undefined", "7"}},
        {"flag 256 hides a name from SWF 6 only", 6, versionFlag(256), {"undefined", "7"}},
        {"flag 256 leaves SWF 5 alone", 5, versionFlag(256), {"7", "7"}},
    });
    // A script's write to a hidden name makes a fresh, visible property, except that SWF 6 code
    // writes through a name kept for SWF 7 and leaves it hidden.
    auto writeHidden = [](int flag) {
        // Like versionFlag, but after the flag is set p is written as 8; the lines are p read with
        // the flag still set, then with it cleared.
        return [flag](Avm1Assembler &a) {
            newObject(a, "o");
            get(a, "o");
            a.push("p").pushInt(7).op(Code::SetMember);
            setFlags(a, "o", "p", flag, 0);
            get(a, "o");
            // This write is what the first traced line tests: whether it makes a new, visible p or
            // goes to the hidden one.
            a.push("p").pushInt(8).op(Code::SetMember);
            traceOf(a, "o.p");
            setFlags(a, "o", "p", 0, flag);
            traceOf(a, "o.p");
        };
    };
    // o.__proto__ = {x: 1} with `flag` set on __proto__: whether o.x and isPrototypeOf reach it.
    auto hiddenLink = [](int flag) {
        // Builds p = {x: 1} and links it as o's __proto__, then flags the link; o.x is 1 only if
        // the lookup still follows the link.
        return [flag](Avm1Assembler &a) {
            newObject(a, "o");
            newObject(a, "p");
            get(a, "p");
            a.push("x").pushInt(1).op(Code::SetMember);
            get(a, "o");
            a.push("__proto__");
            get(a, "p");
            // SetMember takes p as the value, "__proto__" as the name and o as the object.
            a.op(Code::SetMember);
            setFlags(a, "o", "__proto__", flag, 0);
            traceOf(a, "o.x");
        };
    };
    // 256 (SWF 6 only), 1024 (SWF 7) and 4096 (SWF 8) are tried against SWF 5 and SWF 6 reads and
    // writes.
    check({
        {"a write to a SWF 6-only hidden name shows it", 6, writeHidden(256), {"8", "8"}},
        {"a write to a SWF 8 name from SWF 5 shows it", 5, writeHidden(4096), {"8", "8"}},
        {"SWF 6 writes through a SWF 7 name", 6, writeHidden(1024), {"undefined", "8"}},
        {"a SWF 7 __proto__ ends the chain for SWF 6", 6, hiddenLink(1024), {"undefined"}},
        {"a SWF 8 __proto__ still links for SWF 6", 6, hiddenLink(4096), {"1"}},
        {"a SWF 8 __proto__ ends the chain for SWF 5", 5, hiddenLink(4096), {"undefined"}},
        {"a SWF 6-only __proto__ still links for SWF 6", 6, hiddenLink(256), {"1"}},
        {"a read-only property calls no setter",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             // The arguments go in reversed: the setter, which traces "set", first, then the
             // getter, which returns 42, then the name p.
             callMethod(a, "o", "addProperty", 3, [](Avm1Assembler &b) {
                 b.beginFunction("", {}).trace("set").endFunction();
                 b.beginFunction("", {}).push(42.0).op(Code::Return).endFunction();
                 b.push("p");
             });
             // The addProperty result is popped; only the later lines matter.
             a.op(Code::Pop);
             // Flag 4 makes p read-only: the write of 1 below calls no setter, so no "set" line
             // appears, and p still reads 42 through the getter.
             setFlags(a, "o", "p", 4, 0);
             get(a, "o");
             a.push("p").pushInt(1).op(Code::SetMember);
             traceOf(a, "o.p");
         },
         {"42"}},
        {"an array's length is its own hidden property that for..in lists once shown",
         6,
         [](Avm1Assembler &a) {
             // InitArray with a count of 0 leaves an empty array; StackSwap then puts the name
             // "arr" under it, the order SetVariable needs.
             a.pushInt(0).op(Code::InitArray).push("arr").op(Code::StackSwap).op(Code::SetVariable);
             hasOwn(a, "arr", "length");
             // Clearing flag 1 on length is what lets the enumeration list it.
             setFlags(a, "arr", "length", 0, 1);
             get(a, "arr");
             // Enumerate2 leaves the names of the enumerable properties on the stack; Trace takes
             // only the topmost, which here is length.
             a.op(Code::Enumerate2).op(Code::Trace);
         },
         {"true", "length"}},
        {"a length that is no count reads back as written until the elements change",
         6,
         [](Avm1Assembler &a) {
             a.pushInt(0).op(Code::InitArray).push("arr").op(Code::StackSwap).op(Code::SetVariable);
             get(a, "arr");
             // arr.length = "x" reads back as "x".
             a.push("length").push("x").op(Code::SetMember);
             traceOf(a, "arr.length");
             // After push(5) the length is a count again, 1; push's own result is popped.
             callMethod(a, "arr", "push", 1, [](Avm1Assembler &b) { b.pushInt(5); });
             a.op(Code::Pop);
             traceOf(a, "arr.length");
         },
         {"x", "1"}},
        {"Key and Mouse are broadcasters with AsBroadcaster's methods, locked",
         6,
         [](Avm1Assembler &a) {
             // For each broadcaster: addListener is the very function AsBroadcaster holds,
             // _listeners starts empty, and broadcastMessage is a function.
             for (const char *o : {"Key", "Mouse"}) {
                 get(a, std::string(o) + ".addListener");
                 get(a, "AsBroadcaster.addListener");
                 a.op(Code::StrictEquals).op(Code::Trace);
                 traceOf(a, std::string(o) + "._listeners.length");
                 traceTypeOf(a, std::string(o) + ".broadcastMessage");
             }
             get(a, "Key");
             // Writing 1 to Key.ALT changes nothing: it still reads 18.
             a.push("ALT").pushInt(1).op(Code::SetMember);
             traceOf(a, "Key.ALT");
             hasOwn(a, "Key", "constructor");
         },
         {"true", "0", "function", "true", "0", "function", "18", "true"}},
        {"Key and Mouse keep their constructor from SWF 7, where new Object() has none",
         7,
         [](Avm1Assembler &a) {
             // In SWF 7 both Key and Mouse still own a constructor, and Mouse's is Object itself.
             hasOwn(a, "Key", "constructor");
             hasOwn(a, "Mouse", "constructor");
             get(a, "Mouse.constructor");
             get(a, "Object");
             a.op(Code::StrictEquals).op(Code::Trace);
         },
         {"true", "true", "true"}},
        {"SWF 5 sees Key's broadcaster methods as later names",
         5,
         [](Avm1Assembler &a) {
             // Read as SWF 5, Key's addListener is undefined while isDown is a function.
             traceTypeOf(a, "Key.addListener");
             traceTypeOf(a, "Key.isDown");
         },
         {"undefined", "function"}},
        {"a print job's properties come onto its prototype when a job is made with it",
         7,
         [](Avm1Assembler &a) {
             // Before any job is made the prototype does not own orientation; after new PrintJob()
             // it does.
             hasOwn(a, "PrintJob.prototype", "orientation");
             // NewObject with a count of 0 calls the class with no arguments and stores the job as
             // job.
             a.push("job").pushInt(0).push("PrintJob").op(Code::NewObject).op(Code::SetVariable);
             hasOwn(a, "PrintJob.prototype", "orientation");
             // start() gives false; its result is traced.
             callMethod(a, "job", "start", 0, [](Avm1Assembler &) {});
             a.op(Code::Trace);
             // The prototype's constructor traces as a function, "[type Function]".
             traceOf(a, "PrintJob.prototype.constructor");
         },
         {"false", "true", "false", "[type Function]"}},
        {"a print job's prototype is the class's own from SWF 7",
         7,
         [](Avm1Assembler &a) {
             // From SWF 7, PrintJob.prototype.constructor is PrintJob and not Object.
             for (const char *cls : {"PrintJob", "Object"}) {
                 get(a, "PrintJob.prototype.constructor");
                 get(a, cls);
                 a.op(Code::StrictEquals).op(Code::Trace);
             }
         },
         {"true", "false"}},
        {"an older movie's print job prototype is a plain object",
         6,
         [](Avm1Assembler &a) {
             // The same comparisons read as SWF 6 give the opposite answers: the constructor is
             // Object.
             for (const char *cls : {"PrintJob", "Object"}) {
                 get(a, "PrintJob.prototype.constructor");
                 get(a, cls);
                 a.op(Code::StrictEquals).op(Code::Trace);
             }
         },
         {"false", "true"}},
        {"Button's prototype: plain listed values and accessors that keep nothing",
         6,
         [](Avm1Assembler &a) {
             // enabled reads true straight off the prototype, and getDepth is enumerable.
             traceOf(a, "Button.prototype.enabled");
             callMethod(a, "Button.prototype", "isPropertyEnumerable", 1,
                        [](Avm1Assembler &b) { b.push("getDepth"); });
             a.op(Code::Trace);
             get(a, "Button.prototype");
             // A write to tabIndex is taken by an accessor that keeps nothing: the read back is
             // undefined though the prototype owns the name.
             a.push("tabIndex").pushInt(3).op(Code::SetMember);
             traceOf(a, "Button.prototype.tabIndex");
             hasOwn(a, "Button.prototype", "tabIndex");
         },
         {"true", "true", "undefined", "true"}},
        {"a clip linked as a prototype ends the chain",
         6,
         [](Avm1Assembler &a) {
             // "this" in the frame script is the root clip; foo = 42 is set on it.
             a.push("this").op(Code::GetVariable).push("foo").pushInt(42).op(Code::SetMember);
             newObject(a, "o");
             get(a, "o");
             // o's __proto__ is set to the clip.
             a.push("__proto__").push("this").op(Code::GetVariable).op(Code::SetMember);
             // Neither the clip's own foo nor toString further up is reached through o: both read
             // as undefined.
             traceOf(a, "o.foo");
             traceTypeOf(a, "o.toString");
         },
         {"undefined", "undefined"}},
    });
}

// The version flags as the Object methods that look at one property or link see them.
TEST(Classes, VersionFlagsSeenByObjectMethods) {
    // o.p = 7 with `flag` set on p: whether o owns it, and whether a read finds it.
    auto ownedWith = [](int flag) {
        // Sets o.p = 7 and `flag` on p, then traces hasOwnProperty("p") and the read of o.p, so
        // ownership and visibility are seen apart.
        return [flag](Avm1Assembler &a) {
            newObject(a, "o");
            get(a, "o");
            a.push("p").pushInt(7).op(Code::SetMember);
            setFlags(a, "o", "p", flag, 0);
            callMethod(a, "o", "hasOwnProperty", 1, [](Avm1Assembler &b) { b.push("p"); });
            a.op(Code::Trace);
            traceOf(a, "o.p");
        };
    };
    // o.__proto__ = p with `flag` set on the link: p.isPrototypeOf(o), then o.x through the link.
    auto prototypeWith = [](int flag) {
        // Links p = {x: 1} as o's __proto__, flags the link, then traces p.isPrototypeOf(o) and
        // the read of o.x through the link.
        return [flag](Avm1Assembler &a) {
            newObject(a, "o");
            newObject(a, "p");
            get(a, "p");
            a.push("x").pushInt(1).op(Code::SetMember);
            get(a, "o");
            a.push("__proto__");
            get(a, "p");
            a.op(Code::SetMember);
            setFlags(a, "o", "__proto__", flag, 0);
            // o is the one argument to isPrototypeOf, pushed by its path.
            callMethod(a, "p", "isPrototypeOf", 1, [](Avm1Assembler &b) { get(b, "o"); });
            a.op(Code::Trace);
            traceOf(a, "o.x");
        };
    };
    // 256, 1024, 4096 and 8192 are tried from SWF 6 to 8; 0 is the unflagged control.
    check({
        // The flag that hides a name from SWF 6 also hides it from hasOwnProperty in the versions
        // that still read it.
        {"hasOwnProperty passes over a SWF 6-hidden name in SWF 7", 7, ownedWith(256), {"false", "7"}},
        {"hasOwnProperty passes over a SWF 6-hidden name in SWF 8", 8, ownedWith(256), {"false", "7"}},
        {"a SWF 6-hidden name is neither owned nor read in SWF 6", 6, ownedWith(256), {"false", "undefined"}},
        {"a SWF 7 name is owned in SWF 7", 7, ownedWith(1024), {"true", "7"}},
        {"a SWF 8 name is owned but not read in SWF 7", 7, ownedWith(4096), {"true", "undefined"}},
        {"no version flag", 7, ownedWith(0), {"true", "7"}},
        // isPrototypeOf drops a link flagged for the version just after the movie's, where a
        // member lookup still follows it.
        {"SWF 6 isPrototypeOf drops a SWF 7 link", 6, prototypeWith(1024), {"false", "undefined"}},
        {"SWF 6 isPrototypeOf keeps a SWF 8 link", 6, prototypeWith(4096), {"true", "1"}},
        {"SWF 7 isPrototypeOf drops a SWF 8 link", 7, prototypeWith(4096), {"false", "1"}},
        {"SWF 7 isPrototypeOf keeps a SWF 9 link", 7, prototypeWith(8192), {"true", "1"}},
        {"SWF 7 isPrototypeOf keeps a SWF 7 link", 7, prototypeWith(1024), {"true", "1"}},
        {"SWF 8 isPrototypeOf drops a SWF 9 link", 8, prototypeWith(8192), {"false", "1"}},
        {"SWF 8 isPrototypeOf keeps a SWF 8 link", 8, prototypeWith(4096), {"true", "1"}},
        {"a plain link", 8, prototypeWith(0), {"true", "1"}},
    });
}

TEST(Classes, Function) {
    check({
        {"every function has Function as constructor and its prototype as __proto__",
         6,
         [](Avm1Assembler &a) {
             // Defines f as a named function with no body.
             a.beginFunction("f", {}).endFunction();
             get(a, "f.constructor");
             get(a, "Function");
             // The constructor is Function, the __proto__ is Function.prototype, and f owns
             // constructor: three trues.
             a.op(Code::StrictEquals).op(Code::Trace);
             get(a, "f.__proto__");
             get(a, "Function.prototype");
             a.op(Code::StrictEquals).op(Code::Trace);
             hasOwn(a, "f", "constructor");
         },
         {"true", "true", "true"}},
        {"Function, call and apply are hidden from SWF 5",
         5,
         [](Avm1Assembler &a) {
             a.beginFunction("f", {}).endFunction();
             // Read as SWF 5, Function, call, apply and even the function's __proto__ are all
             // undefined.
             traceTypeOf(a, "Function");
             traceTypeOf(a, "f.call");
             traceTypeOf(a, "f.apply");
             traceTypeOf(a, "f.__proto__");
         },
         {"undefined", "undefined", "undefined", "undefined"}},
        {"a function has no primitive value in SWF 5",
         5,
         [](Avm1Assembler &a) {
             a.beginFunction("f", {}).endFunction();
             // "[" + f + "]": the function adds nothing to the text, giving "[]".
             a.push("[");
             get(a, "f");
             a.op(Code::Add2).push("]").op(Code::Add2).op(Code::Trace);
         },
         {"[]"}},
        {"a function's own valueOf gives it a primitive value in SWF 5",
         5,
         [](Avm1Assembler &a) {
             a.beginFunction("f", {}).endFunction();
             get(a, "f");
             // Once f has its own valueOf returning "own", Add2 uses it and the text is "[own]".
             a.push("valueOf").beginFunction("", {}).push("own").op(Code::Return).endFunction();
             a.op(Code::SetMember);
             a.push("[");
             get(a, "f");
             a.op(Code::Add2).push("]").op(Code::Add2).op(Code::Trace);
         },
         {"[own]"}},
    });
}

TEST(Classes, Conversions) {
    check({
        {"a clip that valueOf gives is the primitive value",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             get(a, "o");
             // toString traces "toString called" if it runs; the expected lines show it never
             // does.
             a.push("toString").beginFunction("", {}).trace("toString called").push("s").op(Code::Return);
             a.endFunction().op(Code::SetMember);
             get(a, "o");
             // valueOf gives the root clip, so "" + o is the clip's path, "_level0".
             a.push("valueOf").beginFunction("", {}).push("_root").op(Code::GetVariable).op(Code::Return);
             a.endFunction().op(Code::SetMember);
             // The empty string goes under o, so Add2 makes "" + o.
             a.push("");
             get(a, "o");
             a.op(Code::Add2).op(Code::Trace);
         },
         {"_level0"}},
        {"a String object is its text: its own toString is not called",
         6,
         [](Avm1Assembler &a) {
             // s = new String("t"), with one argument.
             a.push("s").push("t").pushInt(1).push("String").op(Code::NewObject).op(Code::SetVariable);
             get(a, "s");
             // The own toString would trace "toString called" and give "x"; neither appears.
             a.push("toString").beginFunction("", {}).trace("toString called").push("x").op(Code::Return);
             a.endFunction().op(Code::SetMember);
             get(a, "s");
             // InitArray with a count of 1 makes [s], and tracing it gives "t", the String
             // object's own text.
             a.pushInt(1).op(Code::InitArray).op(Code::Trace);
         },
         {"t"}},
        {"an object valueOf gives is no number, and its string form is not tried",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             get(a, "o");
             // toString returns the text "5", but 1 * o is still NaN and toString is not called.
             a.push("toString").beginFunction("", {}).trace("toString called").push("5").op(Code::Return);
             a.endFunction().op(Code::SetMember);
             a.pushInt(1);
             get(a, "o");
             a.op(Code::Multiply).op(Code::Trace);
         },
         {"NaN"}},
        {"an object's text is what its toString gives when that is text, else its type name",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             get(a, "o");
             // toString returns the number 5, which is not text, so o's text is its type name.
             a.push("toString").beginFunction("", {}).pushInt(5).op(Code::Return).endFunction();
             a.op(Code::SetMember);
             // Trace of o gives "[type Object]"; StringAdd in the next steps gives the same name
             // inside brackets.
             traceOf(a, "o");
             a.push("[");
             get(a, "o");
             a.op(Code::StringAdd).push("]").op(Code::StringAdd).op(Code::Trace);
         },
         {"[type Object]", "[[type Object]]"}},
        {"a clip whose valueOf is no function is its path",
         5,
         [](Avm1Assembler &a) {
             // The clip's valueOf is set to an empty object, which is no function.
             a.push("this").op(Code::GetVariable).push("valueOf").pushInt(0).op(Code::InitObject);
             a.op(Code::SetMember);
             // "at " + this then uses the clip's path: "at _level0".
             a.push("at ").push("this").op(Code::GetVariable).op(Code::Add2).op(Code::Trace);
         },
         {"at _level0"}},
        {"a function valueOf gives stays a function: no number, and no text is tried",
         6,
         [](Avm1Assembler &a) {
             // 2 + Number: the class, a function, adds as NaN.
             a.pushInt(2);
             get(a, "Number");
             a.op(Code::Add2).op(Code::Trace);
         },
         {"NaN"}},
        {"a name its watch callback deletes is not stored again, and the watch stays",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             // The arguments go in reversed: the callback first, then the name p, so the call is
             // o.watch("p", callback); watch's result, true, is the first line.
             callMethod(a, "o", "watch", 2, [](Avm1Assembler &b) {
                 // The callback gets the name, the old value and the new value, in that order.
                 b.beginFunction("", {"n", "old", "nv"});
                 // delete this[n] removes p while it is being set; the result of Delete is popped.
                 b.push("this")
                     .op(Code::GetVariable)
                     .push("n")
                     .op(Code::GetVariable)
                     .op(Code::Delete)
                     .op(Code::Pop);
                 // The callback returns the new value, which would normally be stored; after the
                 // delete it is not.
                 b.push("nv").op(Code::GetVariable).op(Code::Return);
                 b.endFunction();
                 b.push("p");
             });
             a.op(Code::Trace);
             // Both writes go through the callback: after each, o owns no p, so "false" twice
             // shows the watch is still there.
             for (int v : {1, 2}) {
                 get(a, "o");
                 a.push("p").pushInt(v).op(Code::SetMember);
                 hasOwn(a, "o", "p");
             }
             // unwatch("p") gives true, the last line, so the watch survived both writes.
             callMethod(a, "o", "unwatch", 1, [](Avm1Assembler &b) { b.push("p"); });
             a.op(Code::Trace);
         },
         {"true", "false", "false", "true"}},
    });
}

TEST(Classes, Array) {
    check({
        {"every array has length of its own, hidden and permanent",
         6,
         [](Avm1Assembler &a) {
             // Here the name is pushed before the array, so no StackSwap is needed before
             // SetVariable.
             a.push("a").pushInt(0).op(Code::InitArray).op(Code::SetVariable);
             hasOwn(a, "a", "length");
             callMethod(a, "a", "isPropertyEnumerable", 1, [](Avm1Assembler &b) { b.push("length"); });
             a.op(Code::Trace);
             get(a, "a");
             // Deleting length gives false: the length stays.
             a.push("length").op(Code::Delete).op(Code::Trace);
             // new Array() with no arguments also owns its length.
             a.push("b").pushInt(0).push("Array").op(Code::NewObject).op(Code::SetVariable);
             hasOwn(a, "b", "length");
         },
         {"true", "false", "false", "true"}},
        {"the prototype holds the methods and no length",
         6,
         [](Avm1Assembler &a) {
             // The prototype has no length of its own, yet join is there as a function.
             traceOf(a, "Array.prototype.length");
             hasOwn(a, "Array.prototype", "length");
             get(a, "Array.prototype.join");
             a.op(Code::TypeOf).op(Code::Trace);
         },
         {"undefined", "false", "function"}},
        {"a literal has its class as a hidden, permanent constructor",
         6,
         [](Avm1Assembler &a) {
             // A literal owns its constructor, hidden from enumeration, and that constructor is
             // Array.
             a.push("a").pushInt(0).op(Code::InitArray).op(Code::SetVariable);
             hasOwn(a, "a", "constructor");
             callMethod(a, "a", "isPropertyEnumerable", 1, [](Avm1Assembler &b) { b.push("constructor"); });
             a.op(Code::Trace);
             get(a, "a.constructor");
             get(a, "Array");
             a.op(Code::StrictEquals).op(Code::Trace);
         },
         {"true", "false", "true"}},
        {"a length that is no number reads back as it was given",
         6,
         [](Avm1Assembler &a) {
             // Makes [1, 2]: the elements go in last first, then the count of 2; StackSwap puts
             // "a" under the array.
             a.pushInt(2).pushInt(1).pushInt(2).op(Code::InitArray).push("a").op(Code::StackSwap);
             a.op(Code::SetVariable);
             get(a, "a");
             // length = "many" reads back as "many"; setting 1 afterwards gives 1.
             a.push("length").push("many").op(Code::SetMember);
             traceOf(a, "a.length");
             get(a, "a");
             a.push("length").pushInt(1).op(Code::SetMember);
             traceOf(a, "a.length");
         },
         {"many", "1"}},
        {"a length keeps the elements below its whole part and reads back as given",
         6,
         [](Avm1Assembler &a) {
             // Makes [1, 2, 3]: elements pushed 3, 2, 1, then the count of 3.
             a.pushInt(3).pushInt(2).pushInt(1).pushInt(3).op(Code::InitArray).push("a").op(Code::StackSwap);
             a.op(Code::SetVariable);
             get(a, "a");
             // length = 2.5 reads back as 2.5 and keeps the elements below 2, so the array is
             // "1,2".
             a.push("length").push(2.5).op(Code::SetMember);
             traceOf(a, "a.length");
             traceOf(a, "a");
             get(a, "a");
             // length = -4 reads back as -4 and keeps no element: join gives "".
             a.push("length").pushInt(-4).op(Code::SetMember);
             traceOf(a, "a.length");
             callMethod(a, "a", "join", 0, [](Avm1Assembler &) {});
             a.op(Code::Trace);
         },
         {"2.5", "1,2", "-4", ""}},
        {"join with an undefined separator joins with its text",
         5,
         [](Avm1Assembler &a) {
             a.pushInt(3).pushInt(2).pushInt(1).pushInt(3).op(Code::InitArray).push("a").op(Code::StackSwap);
             a.op(Code::SetVariable);
             // In this SWF 5 movie the undefined separator joins with no text between elements, so
             // [1, 2, 3] gives "123".
             callMethod(a, "a", "join", 1, [](Avm1Assembler &b) { b.pushUndefined(); });
             a.op(Code::Trace);
         },
         {"123"}},
        {"literals and Array() take the prototype of the Array class the global object holds now",
         6,
         [](Avm1Assembler &a) {
             // Original keeps the Array class before _global.Array is replaced by a function that
             // would trace "called".
             a.push("Original").push("Array").op(Code::GetVariable).op(Code::SetVariable);
             get(a, "_global");
             a.push("Array").beginFunction("", {}).trace("called").endFunction().op(Code::SetMember);
             // The literal [1, 2] takes the replacement's prototype and traces as "[object
             // Object]"; no "called" line appears, so the replacement is not run.
             a.pushInt(2).pushInt(1).pushInt(2).op(Code::InitArray).op(Code::Trace);
             // Original(1, 2) as a plain call gives an array of length 2.
             a.pushInt(2).pushInt(1).pushInt(2).push("Original").op(Code::CallFunction);
             a.push("length").op(Code::GetMember).op(Code::Trace);
             // new Original(1, 2) traces as "1,2".
             a.pushInt(2).pushInt(1).pushInt(2).push("Original").op(Code::NewObject).op(Code::Trace);
         },
         {"[object Object]", "2", "1,2"}},
        {"a deleted element is no longer the array's own",
         6,
         [](Avm1Assembler &a) {
             a.pushInt(2).pushInt(1).pushInt(2).op(Code::InitArray).push("a").op(Code::StackSwap);
             a.op(Code::SetVariable);
             get(a, "a");
             // delete a["0"] succeeds; afterwards the array owns "1" but no longer "0".
             a.push("0").op(Code::Delete).op(Code::Trace);
             hasOwn(a, "a", "0");
             hasOwn(a, "a", "1");
         },
         {"true", "false", "true"}},
        {"the methods work on any object through its length and elements; pop keeps its length",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             // Copies four Array methods onto the plain object o, so they run with o as this.
             for (const char *m : {"push", "pop", "join", "unshift"}) {
                 get(a, "o");
                 a.push(m);
                 get(a, std::string("Array.prototype.") + m);
                 a.op(Code::SetMember);
             }
             // "b" goes in before "a", so the call is push("a", "b") and returns the new length,
             // 2.
             callMethod(a, "o", "push", 2, [](Avm1Assembler &b) { b.push("b").push("a"); });
             a.op(Code::Trace);
             // pop returns "b", yet o.length still reads 2.
             callMethod(a, "o", "pop", 0, [](Avm1Assembler &) {});
             a.op(Code::Trace);
             traceOf(a, "o.length");
             // unshift("z") returns 2, and join("-") then gives "z-a".
             callMethod(a, "o", "unshift", 1, [](Avm1Assembler &b) { b.push("z"); });
             a.op(Code::Trace);
             callMethod(a, "o", "join", 1, [](Avm1Assembler &b) { b.push("-"); });
             a.op(Code::Trace);
         },
         {"2", "b", "2", "2", "z-a"}},
        {"new of push makes an object with the element and a length",
         6,
         [](Avm1Assembler &a) {
             // "o" goes under everything for SetVariable; "x" and the count of 1 go under the
             // constructor.
             a.push("o").push("x").pushInt(1);
             get(a, "Array");
             // NewMethod calls Array.prototype.push as a constructor with "x": the new object
             // holds "x" at 0 and a length of 1.
             a.push("prototype").op(Code::GetMember).push("push").op(Code::NewMethod).op(Code::SetVariable);
             traceOf(a, "o.0");
             traceOf(a, "o.length");
         },
         {"x", "1"}},
        {"an element at or past a negative length makes the length one past it",
         6,
         [](Avm1Assembler &a) {
             a.push("a").pushInt(0).op(Code::InitArray).op(Code::SetVariable);
             get(a, "a");
             // length = -4 first; then a["-2"] = "x", at or past that length, makes it -1.
             a.push("length").pushInt(-4).op(Code::SetMember);
             get(a, "a");
             a.push("-2").push("x").op(Code::SetMember);
             traceOf(a, "a.length");
             // push("y") returns 0, and the element lands at -1, as the read of a["-1"] shows.
             callMethod(a, "a", "push", 1, [](Avm1Assembler &b) { b.push("y"); });
             a.op(Code::Trace);
             get(a, "a");
             a.push("-1").op(Code::GetMember).op(Code::Trace);
         },
         {"-1", "0", "y"}},
        {"broadcastMessage reads the listeners of any object in _listeners",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             // initialize(o) makes o a broadcaster; its result is popped.
             callMethod(a, "AsBroadcaster", "initialize", 1, [](Avm1Assembler &b) { get(b, "o"); });
             a.op(Code::Pop);
             get(a, "o");
             // "_listeners" is the name SetMember writes; "length", 1 and "0" are the first pairs
             // of the object built below.
             a.push("_listeners").push("length").pushInt(1).push("0");
             // The inner object {hi: f} is built by InitObject with one pair; f traces "called".
             a.push("hi").beginFunction("", {}).trace("called").endFunction().pushInt(1).op(Code::InitObject);
             // InitObject with 2 pairs makes {length: 1, "0": {hi: f}}, which SetMember then
             // stores as o._listeners.
             a.pushInt(2).op(Code::InitObject).op(Code::SetMember);
             // broadcastMessage("hi") reads that plain object as its list, calls hi on its one
             // listener ("called"), and returns true.
             callMethod(a, "o", "broadcastMessage", 1, [](Avm1Assembler &b) { b.push("hi"); });
             a.op(Code::Trace);
         },
         {"called", "true"}},
    });
}

TEST(Classes, ContextMenu) {
    check({
        {"a menu starts with its callback, no custom items and every built-in item shown",
         7,
         [](Avm1Assembler &a) {
             // new ContextMenu(5): 5 becomes onSelect, the first line.
             a.push("cm").pushInt(5).pushInt(1).push("ContextMenu").op(Code::NewObject).op(Code::SetVariable);
             traceOf(a, "cm.onSelect");
             traceOf(a, "cm.customItems.length");
             traceOf(a, "cm.builtInItems.print");
             // hideBuiltInItems' result is popped; afterwards zoom reads false.
             callMethod(a, "cm", "hideBuiltInItems", 0, [](Avm1Assembler &) {});
             a.op(Code::Pop);
             traceOf(a, "cm.builtInItems.zoom");
             a.push("c").pushInt(0);
             get(a, "cm");
             // c = cm.copy() with a count of 0 keeps onSelect 5 and save reads false, as on cm
             // after the hide.
             a.push("copy").op(Code::CallMethod).op(Code::SetVariable);
             traceOf(a, "c.onSelect");
             traceOf(a, "c.builtInItems.save");
             // The copy shares the original's built-in flags object.
             get(a, "c.builtInItems");
             get(a, "cm.builtInItems");
             a.op(Code::StrictEquals).op(Code::Trace);
         },
         {"5", "0", "true", "false", "5", "false", "true"}},
        {"an item's flags not given take their defaults; given ones are kept as they are",
         7,
         [](Avm1Assembler &a) {
             // The arguments go in reversed, so the call is new ContextMenuItem("x", undefined,
             // undefined, 3).
             a.push("i").pushInt(3).pushUndefined().pushUndefined().push("x").pushInt(4);
             a.push("ContextMenuItem").op(Code::NewObject).op(Code::SetVariable);
             // The two undefined arguments leave separatorBefore at its default, false, while
             // enabled keeps the 3 given and visible defaults to true.
             for (const char *f : {"caption", "separatorBefore", "enabled", "visible"})
                 traceOf(a, std::string("i.") + f);
             a.push("j").pushInt(0);
             get(a, "i");
             // j = i.copy(), with caption and visible as on i.
             a.push("copy").op(Code::CallMethod).op(Code::SetVariable);
             traceOf(a, "j.caption");
             traceOf(a, "j.visible");
         },
         {"x", "false", "3", "true", "x", "true"}},
        {"the classes are there before SWF 7, their methods are not",
         6,
         [](Avm1Assembler &a) {
             // In SWF 6 ContextMenu is a function, but neither class's copy is there.
             traceTypeOf(a, "ContextMenu");
             traceTypeOf(a, "ContextMenu.prototype.copy");
             traceTypeOf(a, "ContextMenuItem.prototype.copy");
         },
         {"function", "undefined", "undefined"}},
    });
}

TEST(Classes, String) {
    // s.split(",", limit).length
    auto splitCount = [](const char *text, double limit) {
        // Sets s to the text and traces the length of s.split(",", limit); the limit goes in
        // first, so it is the second argument.
        return [text, limit](Avm1Assembler &a) {
            a.push("s").push(text).op(Code::SetVariable);
            callMethod(a, "s", "split", 2, [&](Avm1Assembler &b) { b.push(limit).push(","); });
            a.push("length").op(Code::GetMember).op(Code::Trace);
        };
    };
    check({
        {"a limit keeps the first pieces", 6, splitCount("a,b,c", 2), {"2"}},
        {"a negative limit keeps nothing", 6, splitCount("a,b,c", -1), {"0"}},
        {"the empty string splits into itself whatever the limit", 6, splitCount("", 0), {"1"}},
        {"slice without a start gives undefined",
         6,
         [](Avm1Assembler &a) {
             a.push("s").push("hello").op(Code::SetVariable);
             // slice() with no argument traces undefined; slice(3) of "hello" gives "lo".
             callMethod(a, "s", "slice", 0, [](Avm1Assembler &) {});
             a.op(Code::Trace);
             callMethod(a, "s", "slice", 1, [](Avm1Assembler &b) { b.pushInt(3); });
             a.op(Code::Trace);
         },
         {"undefined", "lo"}},
        {"new String keeps the length of its text as a hidden, permanent property",
         6,
         [](Avm1Assembler &a) {
             // s = new String("hey"), with one argument.
             a.push("s").push("hey").pushInt(1).push("String").op(Code::NewObject).op(Code::SetVariable);
             hasOwn(a, "s", "length");
             // length is owned but not enumerable.
             callMethod(a, "s", "isPropertyEnumerable", 1, [](Avm1Assembler &b) { b.push("length"); });
             a.op(Code::Trace);
             get(a, "s");
             // length = 1 reads back as 1, yet s still traces as "hey".
             a.push("length").pushInt(1).op(Code::SetMember);
             traceOf(a, "s.length");
             traceOf(a, "s");
         },
         {"true", "false", "1", "hey"}},
        {"a string's members are those of an object of the String class the global object holds now",
         6,
         [](Avm1Assembler &a) {
             get(a, "_global");
             // _global.String becomes a function that traces its argument and sets this.length =
             // -1.
             a.push("String").beginFunction("", {"t"}).push("t").op(Code::GetVariable).op(Code::Trace);
             a.push("this").op(Code::GetVariable).push("length").pushInt(-1).op(Code::SetMember);
             a.endFunction().op(Code::SetMember);
             // "abc".length calls the replacement with "abc" (the first line) and reads the -1 it
             // set.
             a.push("abc").push("length").op(Code::GetMember).op(Code::Trace);
             get(a, "_global");
             // With _global.String set to 13, "abc".length is undefined.
             a.push("String").pushInt(13).op(Code::SetMember);
             a.push("abc").push("length").op(Code::GetMember).op(Code::Trace);
         },
         {"abc", "-1", "undefined"}},
        {"the methods take the text of `this`: what its toString gives when that is text, else its type name",
         6,
         [](Avm1Assembler &a) {
             // Runs twice: once with a toString returning the text "x", once returning the number
             // 5.
             for (bool text : {true, false}) {
                 newObject(a, "o");
                 get(a, "o");
                 a.push("toString").beginFunction("", {});
                 if (text)
                     a.push("x");
                 else
                     a.pushInt(5);
                 a.op(Code::Return).endFunction().op(Code::SetMember);
                 get(a, "o");
                 // o.f = String.prototype.valueOf, so the method runs with o as this.
                 a.push("f");
                 get(a, "String.prototype.valueOf");
                 a.op(Code::SetMember);
                 // o.f() gives "x" the first time and "[type Object]" the second, since 5 is no
                 // text.
                 callMethod(a, "o", "f", 0, [](Avm1Assembler &) {});
                 a.op(Code::Trace);
             }
             // A String object gives its text, whatever its own toString does.
             a.push("s").push("t").pushInt(1).push("String").op(Code::NewObject).op(Code::SetVariable);
             get(a, "s");
             // The own toString would trace "toString called" and give "x"; it is not called.
             a.push("toString").beginFunction("", {}).trace("toString called").push("x").op(Code::Return);
             a.endFunction().op(Code::SetMember);
             get(a, "s");
             // new XML(s) parses the String object's own text "t", which traces as "t".
             a.pushInt(1).push("XML").op(Code::NewObject).op(Code::Trace);
         },
         {"x", "[type Object]", "t"}},
    });
}

TEST(Classes, ParseInt) {
    // parseInt(text) or parseInt(text, radix)
    auto parse = [](const char *text, int radix = 0) {
        // The radix goes in first only when one is given, so the text is always the first
        // argument; a radix of 0 means none and makes the count 1.
        return [text, radix](Avm1Assembler &a) {
            if (radix)
                a.pushInt(radix);
            a.push(text).pushInt(radix ? 2 : 1).push("parseInt").op(Code::CallFunction).op(Code::Trace);
        };
    };
    check({
        {"0x opens hexadecimal, with a sign after it", 6, parse("0x-1f"), {"-31"}},
        {"digits after 0x are read in the radix given", 6, parse("0x123", 5), {"38"}},
        {"0x after blanks is a zero", 6, parse("  0x1f", 16), {"0"}},
        {"0x after a sign is no number", 6, parse("-0x1f"), {"NaN"}},
        {"a text of octal digits opening with a zero is octal", 6, parse("-017"), {"-15"}},
        {"other digits make it decimal", 6, parse("017.5"), {"17"}},
        {"blanks before the zero make it decimal", 6, parse(" 017"), {"17"}},
        {"digits end at the first that the radix lacks", 5, parse("4294967296", 5), {"22"}},
        {"another object gives its toString text, or nothing",
         6,
         [](Avm1Assembler &a) {
             newObject(a, "o");
             get(a, "o");
             // toString returns the number 7, not text, so parseInt(o) gives NaN.
             a.push("toString").beginFunction("", {}).pushInt(7).op(Code::Return).endFunction();
             a.op(Code::SetMember);
             get(a, "o");
             a.pushInt(1).push("parseInt").op(Code::CallFunction).op(Code::Trace);
         },
         {"NaN"}},
    });
}

TEST(Classes, Number) {
    check({
        {"new Number wraps its argument",
         6,
         [](Avm1Assembler &a) {
             // new Number(42) traces 42, while Number("5") called plainly has the type "number".
             a.pushInt(42).pushInt(1).push("Number").op(Code::NewObject).op(Code::Trace);
             a.push("5").pushInt(1).push("Number").op(Code::CallFunction).op(Code::TypeOf).op(Code::Trace);
         },
         {"42", "number"}},
        {"the constants of Math and Number can be neither deleted nor changed",
         6,
         [](Avm1Assembler &a) {
             // Math.E and Number.NaN each get three tries: delete, a write of 3, and a check that
             // the value now equals 3.
             for (auto [cls, name] : {std::pair{"Math", "E"}, std::pair{"Number", "NaN"}}) {
                 // Delete gives false.
                 a.push(cls).op(Code::GetVariable).push(name).op(Code::Delete).op(Code::Trace);
                 // After this write of 3, Equals2 against 3 is false: the value did not change.
                 a.push(cls).op(Code::GetVariable).push(name).pushInt(3).op(Code::SetMember);
                 a.push(cls)
                     .op(Code::GetVariable)
                     .push(name)
                     .op(Code::GetMember)
                     .pushInt(3)
                     .op(Code::Equals2)
                     .op(Code::Trace);
             }
         },
         {"false", "false", "false", "false"}},
    });
}

TEST(Classes, Date) {
    // Each script makes a fixed date, calls the setter with `args`, pops its result and traces
    // d.toString().
    auto setThenTrace = [](const char *setter, std::vector<double> args) {
        return [setter, args](Avm1Assembler &a) {
            // d = new Date(2000, 0, 1, 10, 20, 30)
            a.push("d");
            // The fields go in last first, so 2000 is the first argument and 30 the last:
            // 2000-01-01 10:20:30.
            for (double v : {30.0, 20.0, 10.0, 1.0, 0.0, 2000.0})
                a.push(v);
            a.pushInt(6).push("Date").op(Code::NewObject).op(Code::SetVariable);
            // The arguments go in reversed, so args[0] is the first argument of the setter.
            callMethod(a, "d", setter, static_cast<int>(args.size()), [&](Avm1Assembler &b) {
                for (auto it = args.rbegin(); it != args.rend(); ++it)
                    b.push(*it);
            });
            a.op(Code::Pop);
            callMethod(a, "d", "toString", 0, [](Avm1Assembler &) {});
            a.op(Code::Trace);
        };
    };
    check({
        {"setFullYear takes year, month and date only",
         6,
         setThenTrace("setFullYear", {1999, 5, 6, 7, 8}),
         {"Sun Jun 6 10:20:30 GMT+0000 1999"}},
        {"setYear takes year, month and date, two digits meaning the 1900s",
         6,
         setThenTrace("setYear", {99, 5}),
         {"Tue Jun 1 10:20:30 GMT+0000 1999"}},
        {"setHours takes hours to milliseconds",
         6,
         setThenTrace("setHours", {1, 2, 3}),
         {"Sat Jan 1 01:02:03 GMT+0000 2000"}},
        {"a date of NaN fields is invalid",
         6,
         [](Avm1Assembler &a) {
             a.push("d");
             // NaN is read as the global variable NaN, twice, as the first two fields.
             a.push("NaN").op(Code::GetVariable).push("NaN").op(Code::GetVariable);
             a.pushInt(2).push("Date").op(Code::NewObject).op(Code::SetVariable);
             traceOf(a, "d");
             callMethod(a, "d", "getFullYear", 0, [](Avm1Assembler &) {});
             a.op(Code::Trace);
             // setTime(1e300), with its result popped, still leaves getDay giving NaN.
             callMethod(a, "d", "setTime", 1, [](Avm1Assembler &b) { b.push(1e300); });
             a.op(Code::Pop);
             callMethod(a, "d", "getDay", 0, [](Avm1Assembler &) {});
             a.op(Code::Trace);
         },
         {"Invalid Date", "NaN", "NaN"}},
        {"an infinite date keeps its time, and its text is of no day",
         6,
         [](Avm1Assembler &a) {
             a.push("d");
             // The arguments go in reversed, so the call is new Date(2000, 0, Infinity, 10).
             a.pushInt(10).push("Infinity").op(Code::GetVariable).pushInt(0).pushInt(2000);
             a.pushInt(4).push("Date").op(Code::NewObject).op(Code::SetVariable);
             traceOf(a, "d");
             // The text is that of time 0, but valueOf still gives Infinity.
             callMethod(a, "d", "valueOf", 0, [](Avm1Assembler &) {});
             a.op(Code::Trace);
         },
         {"Sun Jan 1 00:00:00 GMT+0000 1970", "Infinity"}},
    });
}

namespace {

// a = [values...] as a global array of numbers or strings.
void setArray(Avm1Assembler &a, const char *name, const std::vector<std::string> &values) {
    // The name goes under the values; the values go in last first so the first one is element 0.
    a.push(name);
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        a.push(*it);
    // The count is the number of values, and SetVariable stores the array under the name.
    a.pushInt(static_cast<int>(values.size())).op(Code::InitArray).op(Code::SetVariable);
}

// function cmp(x, y) { trace(x add y); <extra>; return x - y; }
void numericComparator(Avm1Assembler &a, const Script &extra) {
    // Defines a global cmp(x, y) that traces the two arguments joined, then runs `extra`, then
    // returns x - y.
    a.beginFunction("cmp", {"x", "y"});
    // StringAdd joins the two as text, so comparing 3 with 1 traces "31".
    a.push("x").op(Code::GetVariable).push("y").op(Code::GetVariable).op(Code::StringAdd).op(Code::Trace);
    // Whatever `extra` writes runs on every comparison, between the trace and the return.
    extra(a);
    // Subtract gives the difference the sort uses to order x against y.
    a.push("x").op(Code::GetVariable).push("y").op(Code::GetVariable).op(Code::Subtract).op(Code::Return);
    a.endFunction();
}

// new flash.<pkg>.<cls>(args) into the variable `var`.
void newFlash(Avm1Assembler &a, const char *var, const std::string &pkg, const char *cls, int count,
              const Script &args) {
    // The variable name goes under everything, for the SetVariable at the end.
    a.push(var);
    args(a);
    // After the arguments and their count comes the package object, read by its path.
    a.pushInt(count);
    get(a, "flash." + pkg);
    // NewMethod calls the package's class as a constructor with those arguments, and the object
    // made is stored in `var`.
    a.push(cls).op(Code::NewMethod).op(Code::SetVariable);
}

void showFlash(Avm1Assembler &a) {
    // Clearing flag 4096 lets a movie below SWF 8 see _global.flash, as the first FlashPackages
    // case shows.
    setFlags(a, "_global", "flash", 0, 4096);
}

} // namespace

TEST(Classes, ArraySort) {
    // Defines cmp with `extra`, builds arr, calls arr.sort(cmp), pops its result and traces arr.
    auto sortWith = [](std::vector<std::string> values, const Script &extra) {
        return [values, extra](Avm1Assembler &a) {
            numericComparator(a, extra);
            setArray(a, "arr", values);
            // The comparator is passed as the function value of the global cmp.
            callMethod(a, "arr", "sort", 1, [](Avm1Assembler &b) { b.push("cmp").op(Code::GetVariable); });
            a.op(Code::Pop);
            traceOf(a, "arr");
        };
    };
    // Calls arr.sort(flags) and traces both the result and the array afterwards.
    auto sortFlags = [](std::vector<std::string> values, int flags) {
        return [values, flags](Avm1Assembler &a) {
            setArray(a, "arr", values);
            callMethod(a, "arr", "sort", 1, [&](Avm1Assembler &b) { b.pushInt(flags); });
            a.op(Code::Trace);
            traceOf(a, "arr");
        };
    };
    check({
        {"the first element of a range is the pivot and the first argument",
         6,
         sortWith({"3", "1", "2"}, [](Avm1Assembler &) {}),
         {"31", "32", "21", "1,2,3"}},
        {"only moved elements are written back, after what the comparator did to the array",
         6,
         sortWith({"1", "3", "2"},
                  [](Avm1Assembler &a) {
                      // Each comparison empties arr by setting its length to 0; what is left
                      // afterwards is only the elements the sort moved, written back.
                      a.push("arr").op(Code::GetVariable).push("length").pushInt(0).op(Code::SetMember);
                  }),
         {"13", "12", "13", "32", ",2,3"}},
        {"DESCENDING reverses the sorted order", 6, sortFlags({"b", "a", "c"}, 2), {"c,b,a", "c,b,a"}},
        {"UNIQUESORT with equal neighbours gives 0 and leaves the array",
         6,
         sortFlags({"b", "a", "b"}, 4),
         {"0", "b,a,b"}},
        {"RETURNINDEXEDARRAY leaves the array", 6, sortFlags({"b", "c", "a"}, 8), {"2,0,1", "b,c,a"}},
        {"sort with a first argument that is neither a function nor a number sorts nothing",
         6,
         [](Avm1Assembler &a) {
             setArray(a, "arr", {"b", "a"});
             // A text argument: sort returns undefined and the array stays "b,a".
             callMethod(a, "arr", "sort", 1, [](Avm1Assembler &b) { b.push("x"); });
             a.op(Code::Trace);
             traceOf(a, "arr");
         },
         {"undefined", "b,a"}},
        {"sortOn compares the next field when the first is equal",
         6,
         [](Avm1Assembler &a) {
             a.push("arr");
             // arr = [{x: 1, y: 2}, {x: 1, y: 1}, {x: 0, y: 5}]
             for (auto [x, y] : {std::pair{0, 5}, {1, 1}, {1, 2}})
                 a.push("x").pushInt(x).push("y").pushInt(y).pushInt(2).op(Code::InitObject);
             a.pushInt(3).op(Code::InitArray).op(Code::SetVariable);
             callMethod(a, "arr", "sortOn", 2, [](Avm1Assembler &b) {
                 // The field list ["x", "y"] is built last, so it is the first argument and 8 the
                 // second.
                 b.pushInt(8).push("y").push("x").pushInt(2).op(Code::InitArray);
             });
             // Sorted by x, then by y where x ties: element 2 {x: 0}, element 1 {x: 1, y: 1},
             // element 0 {x: 1, y: 2}, giving "2,1,0".
             a.op(Code::Trace);
         },
         {"2,1,0"}},
    });
}

TEST(Classes, StringByVersion) {
    // Pushes the bytes of "ä" in UTF-8: two characters in SWF 5, one in SWF 6.
    auto umlaut = [](Avm1Assembler &a) {
        // The two bytes are set as s, then its length and the codes at indices 0 and 2 are traced.
        a.push("s").push("\xC3\xA4").op(Code::SetVariable);
        traceOf(a, "s.length");
        // Index 2 is past the end in either version: SWF 5 gives 0 there and SWF 6 NaN.
        for (int i : {0, 2}) {
            callMethod(a, "s", "charCodeAt", 1, [i](Avm1Assembler &b) { b.pushInt(i); });
            a.op(Code::Trace);
        }
    };
    auto chars = [](Avm1Assembler &a) {
        // AsciiToChar and MBAsciiToChar get the same code, 0x4142; SWF 5 keeps only the low byte
        // for one and both bytes for the other.
        a.pushInt(0x4142).op(Code::AsciiToChar).op(Code::Trace);
        a.pushInt(0x4142).op(Code::MBAsciiToChar).op(Code::Trace);
        // The arguments go in reversed, so the call is String.fromCharCode(65, 0, 66); the 0 ends
        // the text after "A".
        a.pushInt(66).pushInt(0).pushInt(65).pushInt(3).push("String").op(Code::GetVariable);
        a.push("fromCharCode").op(Code::CallMethod).op(Code::Trace);
    };
    auto pieces = [](const char *method, int from, int count) {
        // ABCDEF with method(from, count): count goes in first so from is the first argument.
        return [method, from, count](Avm1Assembler &a) {
            a.push("s").push("ABCDEF").op(Code::SetVariable);
            callMethod(a, "s", method, 2, [&](Avm1Assembler &b) { b.pushInt(count).pushInt(from); });
            a.op(Code::Trace);
        };
    };
    auto splitCount = [](Avm1Assembler &a) {
        // "a,,b".split(",,"): SWF 5 cannot split at two characters and gives 1 piece, SWF 6 gives
        // 2.
        a.push("s").push("a,,b").op(Code::SetVariable);
        callMethod(a, "s", "split", 1, [](Avm1Assembler &b) { b.push(",,"); });
        a.push("length").op(Code::GetMember).op(Code::Trace);
    };
    auto escapeByte = [](Avm1Assembler &a) {
        // escape of the single byte E4 in both versions; then unescape("%45") gives "E" in both.
        a.push("\xE4").pushInt(1).push("escape").op(Code::CallFunction).op(Code::Trace);
        a.push("%45").pushInt(1).push("unescape").op(Code::CallFunction).op(Code::Trace);
    };
    auto unescapeOf = [](const char *text) {
        return [text](Avm1Assembler &a) {
            // unescape with one argument, the text given.
            a.push(text).pushInt(1).push("unescape").op(Code::CallFunction).op(Code::Trace);
        };
    };
    check({
        {"SWF 5 text has a character per byte, and reads 0 past its end", 5, umlaut, {"2", "195", "0"}},
        {"SWF 6 text is UTF-8", 6, umlaut, {"1", "228", "NaN"}},
        {"SWF 5 chr keeps the low byte, mbchr both, a zero code ends fromCharCode",
         5,
         chars,
         {"B", "AB", "A"}},
        {"SWF 6 characters are UTF-16 units", 6, chars, {"\xE4\x85\x82", "\xE4\x85\x82", "A"}},
        {"a negative substr count is counted back from the length", 6, pieces("substr", 1, -2), {"BCDE"}},
        {"a substr that reaches the end by a negative count is empty", 6, pieces("substr", 4, -2), {""}},
        {"substring swaps its ends", 6, pieces("substring", 4, 1), {"BCD"}},
        {"substring from the end is empty", 6, pieces("substring", 6, 2), {""}},
        {"SWF 5 escapes the byte of each character", 5, escapeByte, {"%E4", "E"}},
        {"SWF 6 text ends at a cut character", 6, escapeByte, {"", "E"}},
        {"unescape drops a bad escape and reads '+' as a space", 6, unescapeOf("a%6+1+b"), {"a1 b"}},
        {"unescape ends at a zero byte", 6, unescapeOf("a%00b"), {"a"}},
        {"SWF 5 splits at single characters only", 5, splitCount, {"1"}},
        {"SWF 6 splits at any separator", 6, splitCount, {"2"}},
        {"SWF 5 keeps the text whole for an empty separator whatever the limit, and converts a "
         "separator object twice unless it is empty",
         5,
         [](Avm1Assembler &a) {
             a.push("s").push("a,b").op(Code::SetVariable);
             // split("", 0) in SWF 5 keeps the whole text as one piece, which traces "a,b".
             callMethod(a, "s", "split", 2, [](Avm1Assembler &b) { b.pushInt(0).push(""); });
             a.op(Code::Trace);
             // Each pass makes a new o whose toString traces "conv" and returns the text, then
             // splits s at o.
             for (const char *text : {",", ""}) {
                 newObject(a, "o");
                 get(a, "o");
                 a.push("toString").beginFunction("", {}).trace("conv").push(text).op(Code::Return);
                 a.endFunction().op(Code::SetMember);
                 callMethod(a, "s", "split", 1, [](Avm1Assembler &b) { b.push("o").op(Code::GetVariable); });
                 // With "," as o's text, "conv" is traced twice and 2 pieces result; with "" once
                 // and 1 piece.
                 a.push("length").op(Code::GetMember).op(Code::Trace);
             }
         },
         {"a,b", "conv", "conv", "2", "conv", "1"}},
    });
}

TEST(Classes, DateFields) {
    auto setTime = [](bool withArg, double v) {
        return [withArg, v](Avm1Assembler &a) {
            // d = new Date(0), one argument.
            a.push("d").pushInt(0).pushInt(1).push("Date").op(Code::NewObject).op(Code::SetVariable);
            // setTime is called with v or with no argument at all, and its result is traced.
            callMethod(a, "d", "setTime", withArg ? 1 : 0, [&](Avm1Assembler &b) {
                if (withArg)
                    b.push(v);
            });
            a.op(Code::Trace);
        };
    };
    check({
        {"setTime cuts to whole milliseconds", 6, setTime(true, -123.7), {"-123"}},
        {"setTime without a time makes an invalid date", 6, setTime(false, 0), {"NaN"}},
        {"the fields of the constructor end at undefined",
         6,
         [](Avm1Assembler &a) {
             // The arguments go in reversed, so the call is new Date(2000, 0, undefined, 5): the
             // undefined day ends the fields, so the 5 for the hours is not used and the day is
             // the 1st.
             a.push("d").pushInt(5).pushUndefined().pushInt(0).pushInt(2000).pushInt(4).push("Date");
             a.op(Code::NewObject).op(Code::SetVariable);
             callMethod(a, "d", "toString", 0, [](Avm1Assembler &) {});
             a.op(Code::Trace);
         },
         {"Sat Jan 1 00:00:00 GMT+0000 2000"}},
    });
}

TEST(Classes, UnsignedShift) {
    auto shift = [](int x, double n) {
        // x is pushed first and the count second, the order BitURShift takes them in.
        return [x, n](Avm1Assembler &a) { a.pushInt(x).push(n).op(Code::BitURShift).op(Code::Trace); };
    };
    check({
        {"a shift by one makes the value unsigned", 6, shift(-1, 1), {"2147483647"}},
        {"a shift by nothing leaves the signed value", 6, shift(-1, 0), {"-1"}},
        {"a count of 32 shifts by nothing", 5, shift(-2, 32), {"-2"}},
    });
}

TEST(Classes, FlashPackages) {
    check({
        {"flash is a name of SWF 8 players",
         6,
         [](Avm1Assembler &a) {
             // In SWF 6, flash reads as undefined until showFlash clears its flag.
             traceTypeOf(a, "flash");
             showFlash(a);
             traceTypeOf(a, "flash.geom.Point");
         },
         {"undefined", "function"}},
        {"Point: coordinates as given, arithmetic as the actions do it",
         6,
         [](Avm1Assembler &a) {
             showFlash(a);
             // new Point(3, 4): 4 goes in first, so 3 is x and 4 y; p.length is then 5.
             newFlash(a, "p", "geom", "Point", 2, [](Avm1Assembler &b) { b.pushInt(4).pushInt(3); });
             newFlash(a, "q", "geom", "Point", 0, [](Avm1Assembler &) {});
             // A single "1" gives x = 1 and no y, which traces as empty.
             newFlash(a, "s", "geom", "Point", 1, [](Avm1Assembler &b) { b.push("1"); });
             traceOf(a, "p");
             traceOf(a, "p.length");
             traceOf(a, "q");
             traceOf(a, "s");
             // offset("0", 0): x = 3 + "0" joins as text, "30", while y = 4 + 0 stays 4.
             callMethod(a, "p", "offset", 2, [](Avm1Assembler &b) { b.pushInt(0).push("0"); });
             a.op(Code::Pop);
             traceOf(a, "p");
         },
         {"(x=3, y=4)", "5", "(x=0, y=0)", "(x=1, y=)", "(x=30, y=4)"}},
        {"Rectangle.contains tests its edges in turn, comparing and adding as the actions do",
         6,
         [](Avm1Assembler &a) {
             showFlash(a);
             // o = {valueOf: function () { trace("valueOf"); return this; }}
             a.push("o").push("valueOf").beginFunction("", {}).trace("valueOf");
             a.push("this").op(Code::GetVariable).op(Code::Return).endFunction();
             // InitObject with one pair builds {valueOf: f}, whose valueOf traces and returns the
             // object itself.
             a.pushInt(1).op(Code::InitObject).op(Code::SetVariable);
             newFlash(a, "r", "geom", "Rectangle", 4, [](Avm1Assembler &b) {
                 // The arguments go in reversed, so r = new Rectangle(o, 20, 30, 40): its x is o.
                 b.pushInt(40).pushInt(30).pushInt(20).push("o").op(Code::GetVariable);
             });
             // contains(20, 20); its result, undefined, is the last line.
             callMethod(a, "r", "contains", 2, [](Avm1Assembler &b) { b.pushInt(20).pushInt(20); });
             a.op(Code::Trace);
         },
         // 20 >= o: o stays an object, no order; o + 30: valueOf twice, NaN; 20 < NaN: undefined,
         // and the tests of y do not run.
         {"valueOf", "valueOf", "valueOf", "undefined"}},
        {"Rectangle.containsRectangle works out the other's right edge before its tests",
         6,
         [](Avm1Assembler &a) {
             showFlash(a);
             a.push("o").push("valueOf").beginFunction("", {}).trace("valueOf");
             a.push("this").op(Code::GetVariable).op(Code::Return).endFunction();
             a.pushInt(1).op(Code::InitObject).op(Code::SetVariable);
             newFlash(a, "r", "geom", "Rectangle", 4,
                      [](Avm1Assembler &b) { b.pushInt(100).pushInt(100).pushInt(0).pushInt(0); });
             newFlash(a, "q", "geom", "Rectangle", 4, [](Avm1Assembler &b) {
                 // q = new Rectangle(o, 0, 10, 10): only q's x is o, while r spans 0 to 100.
                 b.pushInt(10).pushInt(10).pushInt(0).push("o").op(Code::GetVariable);
             });
             callMethod(a, "r", "containsRectangle", 1, [](Avm1Assembler &b) { get(b, "q"); });
             a.op(Code::Trace);
         },
         // o + 10: valueOf twice; o >= 0: once, no order; o < 100: once, false.
         {"valueOf", "valueOf", "valueOf", "valueOf", "false"}},
        {"Rectangle: edges through accessors, an empty one made by its own setEmpty",
         6,
         [](Avm1Assembler &a) {
             showFlash(a);
             // r = new Rectangle(1, 2, 3, 4), so bottomRight is (1 + 3, 2 + 4) = (4, 6) and right
             // is 4.
             newFlash(a, "r", "geom", "Rectangle", 4,
                      [](Avm1Assembler &b) { b.pushInt(4).pushInt(3).pushInt(2).pushInt(1); });
             traceOf(a, "r.bottomRight");
             traceOf(a, "r.right");
             // contains(2, 3) lies inside, true.
             callMethod(a, "r", "contains", 2, [](Avm1Assembler &b) { b.pushInt(3).pushInt(2); });
             a.op(Code::Trace);
             get(a, "r");
             // bottom = 10 changes the height to 10 - 2 = 8 and leaves y at 2.
             a.push("bottom").pushInt(10).op(Code::SetMember);
             traceOf(a, "r");
             // With no arguments the rectangle traces all zeros.
             newFlash(a, "e", "geom", "Rectangle", 0, [](Avm1Assembler &) {});
             traceOf(a, "e");
         },
         {"(x=4, y=6)", "4", "true", "(x=1, y=2, w=3, h=8)", "(x=0, y=0, w=0, h=0)"}},
        {"Rectangle contains compares as the actions do: NaN gives undefined, an infinite edge nothing",
         6,
         [](Avm1Assembler &a) {
             showFlash(a);
             for (const char *x : {"NaN", "Infinity"}) {
                 // r's x is the global NaN or Infinity; the other edges are 2, 3 and 4.
                 newFlash(a, "r", "geom", "Rectangle", 4, [x](Avm1Assembler &b) {
                     b.pushInt(4).pushInt(3).pushInt(2).push(x).op(Code::GetVariable);
                 });
                 // NaN makes both contains and containsRectangle(r) give undefined; Infinity makes
                 // both false.
                 callMethod(a, "r", "contains", 2, [](Avm1Assembler &b) { b.pushInt(3).pushInt(2); });
                 a.op(Code::Trace);
                 callMethod(a, "r", "containsRectangle", 1,
                            [](Avm1Assembler &b) { b.push("r").op(Code::GetVariable); });
                 a.op(Code::Trace);
             }
         },
         {"undefined", "undefined", "false", "false"}},
        {"filters keep their settings; the prototype's accessors give nothing elsewhere; clone is of SWF 8",
         6,
         [](Avm1Assembler &a) {
             showFlash(a);
             // new BlurFilter("7") reads its blurX back as 7, with quality 1.
             newFlash(a, "f", "filters", "BlurFilter", 1, [](Avm1Assembler &b) { b.push("7"); });
             traceOf(a, "f.blurX");
             traceOf(a, "f.quality");
             get(a, "f");
             // quality = "3" is stored as a number, as its type shows.
             a.push("quality").push("3").op(Code::SetMember);
             get(a, "f.quality");
             a.op(Code::TypeOf).op(Code::Trace);
             // The prototype's accessor read straight off the prototype gives undefined.
             traceOf(a, "flash.filters.BlurFilter.prototype.blurX");
             traceTypeOf(a, "f.clone"); // a name of SWF 8 even with flash shown
         },
         {"7", "1", "number", "undefined", "undefined"}},
        {"ColorTransform has no native part for SWF 6: it reads nothing, a write stays on the object",
         6,
         [](Avm1Assembler &a) {
             showFlash(a);
             // new ColorTransform(2) in SWF 6: redMultiplier reads undefined.
             newFlash(a, "c", "geom", "ColorTransform", 1, [](Avm1Assembler &b) { b.pushInt(2); });
             traceOf(a, "c.redMultiplier");
             get(a, "c");
             // Only the blueOffset written stays on the object; every other field in its text is
             // empty.
             a.push("blueOffset").pushInt(9).op(Code::SetMember);
             traceOf(a, "c");
         },
         {"undefined", "(redMultiplier=, greenMultiplier=, blueMultiplier=, alphaMultiplier=, redOffset=, "
                       "greenOffset=, blueOffset=9, alphaOffset=)"}},
        {"ColorTransform keeps its channels for SWF 8",
         8,
         [](Avm1Assembler &a) {
             newFlash(a, "c", "geom", "ColorTransform", 1, [](Avm1Assembler &b) { b.pushInt(2); });
             get(a, "c");
             // rgb = 0x102030 sets the offsets to its three bytes, 16, 32 and 48, and the
             // multipliers to 0; rgb then reads 1056816, the same value in decimal.
             a.push("rgb").pushInt(0x102030).op(Code::SetMember);
             traceOf(a, "c");
             traceOf(a, "c.rgb");
         },
         {"(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=1, redOffset=16, "
          "greenOffset=32, blueOffset=48, alphaOffset=0)",
          "1056816"}},
        {"ColorTransform rgb: offsets wrap as 32-bit integers and are or-ed unmasked, into the sign too",
         8,
         [](Avm1Assembler &a) {
             newFlash(a, "c", "geom", "ColorTransform", 0, [](Avm1Assembler &) {});
             get(a, "c");
             // A redOffset far past 32 bits wraps before it is shifted and or-ed into rgb.
             a.push("redOffset").push(1000000000018.0).op(Code::SetMember);
             traceOf(a, "c.rgb");
             get(a, "c");
             a.push("redOffset").pushInt(1).op(Code::SetMember);
             get(a, "c");
             // With redOffset 1 and blueOffset -1, the -1 or-ed unmasked sets every bit, so rgb is
             // -1.
             a.push("blueOffset").pushInt(-1).op(Code::SetMember);
             traceOf(a, "c.rgb");
             get(a, "c");
             // blueOffset 300 is wider than a byte but or-ed as is: 65536 | 300 = 65836.
             a.push("blueOffset").pushInt(300).op(Code::SetMember);
             traceOf(a, "c.rgb");
         },
         {"269615104", "-1", "65836"}},
        {"ColorTransform takes its arguments only when all eight are given",
         8,
         [](Avm1Assembler &a) {
             // Seven arguments, 1 to 7: none is taken and every field has its default.
             newFlash(a, "c", "geom", "ColorTransform", 7, [](Avm1Assembler &b) {
                 for (int i = 7; i >= 1; --i)
                     b.pushInt(i);
             });
             traceOf(a, "c");
             // Nine arguments, 1 to 9: the first eight are taken in order and the ninth is not
             // used.
             newFlash(a, "d", "geom", "ColorTransform", 9, [](Avm1Assembler &b) {
                 for (int i = 9; i >= 1; --i)
                     b.pushInt(i);
             });
             traceOf(a, "d");
         },
         {"(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, "
          "greenOffset=0, blueOffset=0, alphaOffset=0)",
          "(redMultiplier=1, greenMultiplier=2, blueMultiplier=3, alphaMultiplier=4, redOffset=5, "
          "greenOffset=6, blueOffset=7, alphaOffset=8)"}},
        {"a filter's blur stays within 0-255 (NaN kept), its quality is an integer within 0-15; its "
         "constructor called again changes only what it is given",
         8,
         [](Avm1Assembler &a) {
             newFlash(a, "f", "filters", "GlowFilter", 0, [](Avm1Assembler &) {});
             // Each write is read back: blurX -1, 300 and 0.5 give 0, 255 and 0.5; quality 0.5, 20
             // and -3 give 0, 15 and 0.
             const std::pair<const char *, double> writes[] = {{"blurX", -1},   {"blurX", 300},
                                                               {"blurX", 0.5},  {"quality", 0.5},
                                                               {"quality", 20}, {"quality", -3}};
             for (const auto &[name, v] : writes) {
                 get(a, "f");
                 a.push(name).push(v).op(Code::SetMember);
                 traceOf(a, std::string("f.") + name);
             }
             get(a, "f");
             // blurY = "x" reads NaN, while quality = "x" reads 0.
             a.push("blurY").push("x").op(Code::SetMember);
             traceOf(a, "f.blurY");
             get(a, "f");
             a.push("quality").push("x").op(Code::SetMember);
             traceOf(a, "f.quality");
             // b = new BlurFilter(1, 2, 3): blurX 1, blurY 2, quality 3.
             newFlash(a, "b", "filters", "BlurFilter", 3,
                      [](Avm1Assembler &b) { b.pushInt(3).pushInt(2).pushInt(1); });
             get(a, "b");
             // The 1 is the argument count and b, under it, the one argument: BlurFilter.apply(b)
             // runs the constructor on b with no arguments of its own.
             a.pushInt(1);
             get(a, "flash.filters.BlurFilter");
             a.push("apply").op(Code::CallMethod).op(Code::Pop);
             // After that call b still has blurY 2 and quality 3.
             traceOf(a, "b.blurY");
             traceOf(a, "b.quality");
         },
         {"0", "255", "0.5", "0", "15", "0", "NaN", "0", "2", "3"}},
        {"FileReference: no file, so what describes one reads undefined whatever is written",
         8,
         [](Avm1Assembler &a) {
             newFlash(a, "r", "net", "FileReference", 0, [](Avm1Assembler &) {});
             get(a, "r");
             // A name written as "x.txt" still reads as undefined, as do size and postData.
             a.push("name").push("x.txt").op(Code::SetMember);
             traceOf(a, "r.name");
             traceOf(a, "r.size");
             traceOf(a, "r.postData");
             // browse and addListener are functions, and the listener list starts empty.
             traceTypeOf(a, "r.browse");
             traceTypeOf(a, "r.addListener");
             traceOf(a, "r._listeners.length");
         },
         {"undefined", "undefined", "undefined", "function", "function", "0"}},
        {"Matrix: the identity without arguments, fields as given otherwise",
         6,
         [](Avm1Assembler &a) {
             showFlash(a);
             // new Matrix() with no arguments is the identity.
             newFlash(a, "m", "geom", "Matrix", 0, [](Avm1Assembler &) {});
             traceOf(a, "m");
             // translate(5, 6) then scale(2, 3) scales the translation too: tx 5·2 = 10, ty 6·3 =
             // 18.
             callMethod(a, "m", "translate", 2, [](Avm1Assembler &b) { b.pushInt(6).pushInt(5); });
             a.op(Code::Pop);
             callMethod(a, "m", "scale", 2, [](Avm1Assembler &b) { b.pushInt(3).pushInt(2); });
             a.op(Code::Pop);
             traceOf(a, "m");
             // new Matrix(7) sets a = 7 and leaves the other five undefined, empty in the text.
             newFlash(a, "n", "geom", "Matrix", 1, [](Avm1Assembler &b) { b.pushInt(7); });
             traceOf(a, "n");
         },
         {"(a=1, b=0, c=0, d=1, tx=0, ty=0)", "(a=2, b=0, c=0, d=3, tx=10, ty=18)",
          "(a=7, b=, c=, d=, tx=, ty=)"}},
    });
}

// Where the elements with an id attribute go: members of the document up to SWF 7, members of its
// idMap from SWF 8 (made when the document has none, left alone when it holds no object).
TEST(Classes, XmlIdMap) {
    auto parsed = [](const Script &before) {
        // Makes x = new XML(), runs `before`, parses a document whose b element has id "k", then
        // traces the idMap's type and k read through the idMap and through x.
        return [before](Avm1Assembler &a) {
            a.push("x").pushInt(0).push("XML").op(Code::NewObject).op(Code::SetVariable);
            before(a);
            callMethod(a, "x", "parseXML", 1, [](Avm1Assembler &b) { b.push("<a><b id='k'/></a>"); });
            // parseXML's result is popped; only the members it left are traced.
            a.op(Code::Pop);
            traceTypeOf(a, "x.idMap");
            traceOf(a, "x.idMap.k.nodeName");
            traceOf(a, "x.k.nodeName");
        };
    };
    // Leaves x with no idMap before the parse.
    const Script none = [](Avm1Assembler &) {};
    // Gives x an idMap that is the number 2, which is no object.
    const Script number = [](Avm1Assembler &a) {
        get(a, "x");
        a.push("idMap").pushInt(2).op(Code::SetMember);
    };
    // Gives x its own empty idMap, with k = "old" already in it.
    const Script own = [](Avm1Assembler &a) {
        get(a, "x");
        a.push("idMap").pushInt(0).op(Code::InitObject).op(Code::SetMember);
        get(a, "x.idMap");
        a.push("k").push("old").op(Code::SetMember);
    };
    // In SWF 7 k goes on the document; from SWF 8 into the idMap, whether made new or the one x
    // had, and nowhere when the idMap is a number.
    check({
        {"SWF 7: the document", 7, parsed(none), {"undefined", "undefined", "b"}},
        {"SWF 7: an idMap is a plain member", 7, parsed(own), {"object", "undefined", "b"}},
        {"SWF 8: a new idMap", 8, parsed(none), {"object", "b", "undefined"}},
        {"SWF 8: the idMap it has", 8, parsed(own), {"object", "b", "undefined"}},
        {"SWF 8: an idMap that is no object", 8, parsed(number), {"number", "undefined", "undefined"}},
    });
}

TEST(Classes, MovieClipLoaderMadeOnlyByNew) {
    // o = {}; trace(MovieClipLoader(o)); trace(o._listeners); m = new MovieClipLoader();
    // trace(m._listeners.length); trace(m._listeners[0] == m)
    check({{"a plain call leaves the object alone; new makes a loader that listens to itself",
            7,
            [](Avm1Assembler &a) {
                newObject(a, "o");
                get(a, "o");
                // MovieClipLoader(o) called without new returns undefined and leaves o without
                // _listeners.
                a.pushInt(1).push("MovieClipLoader").op(Code::CallFunction).op(Code::Trace);
                traceOf(a, "o._listeners");
                a.push("m").pushInt(0).push("MovieClipLoader").op(Code::NewObject).op(Code::SetVariable);
                traceOf(a, "m._listeners.length");
                get(a, "m._listeners");
                // Element 0 of the listener list, compared with m by Equals2.
                a.pushInt(0).op(Code::GetMember);
                get(a, "m");
                a.op(Code::Equals2).op(Code::Trace);
            },
            {"undefined", "undefined", "1", "true"}}});
}

TEST(Classes, NetConnectionToNothing) {
    // nc = new NetConnection(); nc.onStatus = function (i) { trace(i.code); trace(i.level); };
    // trace(nc.connect(null)); trace(nc.connect("rtmp://host/app"))
    check({{"connect(null) succeeds at once without a connection; an address is refused",
            7,
            [](Avm1Assembler &a) {
                a.push("nc").pushInt(0).push("NetConnection").op(Code::NewObject).op(Code::SetVariable);
                get(a, "nc");
                // The handler traces the code and the level of the info object it is called with.
                a.push("onStatus").beginFunction("", {"i"});
                traceOf(a, "i.code");
                traceOf(a, "i.level");
                a.endFunction().op(Code::SetMember);
                // connect(null) calls onStatus at once with the success code, then returns true.
                callMethod(a, "nc", "connect", 1, [](Avm1Assembler &b) { b.pushNull(); });
                a.op(Code::Trace);
                // connect with an address returns false, and no second status is traced.
                callMethod(a, "nc", "connect", 1, [](Avm1Assembler &b) { b.push("rtmp://host/app"); });
                a.op(Code::Trace);
            },
            {"NetConnection.Connect.Success", "status", "true", "false"}}});
}

TEST(Classes, Xml) {
    // x = new XML(text); trace(x); trace(x.status)
    auto parse = [](const char *text) {
        return [text](Avm1Assembler &a) {
            // x = new XML(text) with one argument; its text and its status follow.
            a.push("x").push(text).pushInt(1).push("XML").op(Code::NewObject).op(Code::SetVariable);
            traceOf(a, "x");
            traceOf(a, "x.status");
        };
    };
    // Both children removed: the element and its childNodes are empty.
    auto edit = [](Avm1Assembler &a) {
        // <r> starts with 2 children; removing the first child twice removes both.
        a.push("x").push("<r><a/><b/></r>").pushInt(1).push("XML").op(Code::NewObject).op(Code::SetVariable);
        traceOf(a, "x.firstChild.childNodes.length");
        for (int i = 0; i < 2; ++i) {
            // Each pass removes whatever is first at that moment; removeNode's result is popped.
            callMethod(a, "x.firstChild.firstChild", "removeNode", 0, [](Avm1Assembler &) {});
            a.op(Code::Pop);
        }
        traceOf(a, "x");
        traceOf(a, "x.firstChild.childNodes.length");
    };
    auto idMember = [](Avm1Assembler &a) {
        // SWF 5: the element with id "k" is a member k of the document itself.
        a.push("x")
            .push("<a><b id='k'/></a>")
            .pushInt(1)
            .push("XML")
            .op(Code::NewObject)
            .op(Code::SetVariable);
        traceOf(a, "x.k");
    };
    // n = new XMLNode(1, name); trace(n.prefix); trace(n.localName); trace(n.namespaceURI)
    auto names = [](Avm1Assembler &a) {
        // "a:b:c" splits at its first colon into prefix "a" and localName "b:c"; "a:" gives an
        // empty prefix and the localName "a:".
        for (const char *name : {"a:b:c", "a:"}) {
            // The arguments go in reversed, so the call is new XMLNode(1, name).
            a.push("n")
                .push(name)
                .pushInt(1)
                .pushInt(2)
                .push("XMLNode")
                .op(Code::NewObject)
                .op(Code::SetVariable);
            traceOf(a, "n.prefix");
            traceOf(a, "n.localName");
            traceOf(a, "n.namespaceURI");
        }
    };
    auto unmade = [](Avm1Assembler &a) {
        // new XMLNode(1) without a value has an undefined nodeType; new XMLNode(1, "v") has
        // nodeType 1.
        a.push("n").pushInt(1).pushInt(1).push("XMLNode").op(Code::NewObject).op(Code::SetVariable);
        traceOf(a, "n.nodeType");
        a.push("n").push("v").pushInt(1).pushInt(2).push("XMLNode").op(Code::NewObject).op(Code::SetVariable);
        traceOf(a, "n.nodeType");
    };
    // r.appendChild(r): the tree is a loop, which toString walks only so deep.
    auto cycle = [](Avm1Assembler &a) {
        a.push("x").push("<r><a/></r>").pushInt(1).push("XML").op(Code::NewObject).op(Code::SetVariable);
        // r is the document's first element, <r>.
        a.push("r");
        get(a, "x.firstChild");
        a.op(Code::SetVariable);
        // r.appendChild(r), result popped: r becomes its own last child.
        callMethod(a, "r", "appendChild", 1, [](Avm1Assembler &b) { get(b, "r"); });
        a.op(Code::Pop);
        traceOf(a, "r.lastChild.nodeName");
        callMethod(a, "r", "toString", 0, [](Avm1Assembler &) {});
        // The text of the looped tree is more than 1000 characters long, yet toString returns.
        a.push("length").op(Code::GetMember).pushInt(1000).op(Code::Greater).op(Code::Trace);
    };
    // Siblings stay right as nodes come and go before them.
    auto siblings = [](Avm1Assembler &a) {
        a.push("x")
            .push("<r><a/><b/><c/></r>")
            .pushInt(1)
            .push("XML")
            .op(Code::NewObject)
            .op(Code::SetVariable);
        // b is the second child of <r>, with a before it and c after it.
        a.push("b");
        get(a, "x.firstChild.firstChild.nextSibling");
        a.op(Code::SetVariable);
        traceOf(a, "b.nodeName");
        // Removing a leaves b with a null previousSibling and c still next.
        callMethod(a, "x.firstChild.firstChild", "removeNode", 0, [](Avm1Assembler &) {});
        a.op(Code::Pop);
        traceOf(a, "b.previousSibling");
        traceOf(a, "b.nextSibling.nodeName");
        // The node z goes in last, so it is the first argument: insertBefore(z, b).
        callMethod(a, "x.firstChild", "insertBefore", 2, [](Avm1Assembler &b) {
            get(b, "b");
            b.push("z").pushInt(1).pushInt(2).push("XMLNode").op(Code::NewObject);
        });
        a.op(Code::Pop);
        // z is now before b, with nothing before z, and nothing after c.
        traceOf(a, "b.previousSibling.nodeName");
        traceOf(a, "b.previousSibling.previousSibling");
        traceOf(a, "b.nextSibling.nextSibling");
    };
    // r.insertBefore(r.lastChild, r.firstChild) with both children of r
    auto reorder = [](Avm1Assembler &a) {
        a.push("x")
            .push("<r><a/><b/><c/></r>")
            .pushInt(1)
            .push("XML")
            .op(Code::NewObject)
            .op(Code::SetVariable);
        // firstChild goes in first and lastChild last, so the call is insertBefore(c, a) with c
        // already a child of r.
        callMethod(a, "x.firstChild", "insertBefore", 2, [](Avm1Assembler &b) {
            get(b, "x.firstChild.firstChild");
            get(b, "x.firstChild.lastChild");
        });
        a.op(Code::Pop);
        // The tree is unchanged: c stays last.
        traceOf(a, "x");
    };
    // x = new XML(); x.addRequestHeader("a", "b"); the list shown to the movie, and its length
    auto headers = [](Avm1Assembler &a) {
        a.push("x").pushInt(0).push("XML").op(Code::NewObject).op(Code::SetVariable);
        // The arguments go in reversed, so the call is addRequestHeader("a", "b"); its result is
        // popped.
        callMethod(a, "x", "addRequestHeader", 2, [](Avm1Assembler &b) { b.push("b").push("a"); });
        a.op(Code::Pop);
        // Clearing flag 128 lets the list be read in SWF 5 too, where it holds nothing; in SWF 6
        // it has 2 entries.
        setFlags(a, "x", "_customHeaders", 0, 128);
        traceOf(a, "x._customHeaders.length");
    };
    check({
        {"siblings follow removals and insertions", 6, siblings, {"b", "null", "c", "z", "null", "null"}},
        {"a child of the node stays where it is", 6, reorder, {"<r><a /><b /><c /></r>"}},
        {"the header list is a name of SWF 6: a SWF 5 call makes it but adds nothing", 5, headers, {"0"}},
        {"the header list holds the name and the value", 6, headers, {"2"}},
        {"elements, text and entities round trip",
         6,
         parse("<a b='&amp;'>x&lt;y<c/></a>"),
         {"<a b=\"&amp;\">x&lt;y<c /></a>", "0"}},
        {"character references name code points; malformed ones stay as written",
         6,
         parse("<a b='&#65;&#x62;'>&#67;&#x4a;&#0;&#X41;&#1114112;&#66</a>"),
         {"<a b=\"Ab\">CJ&amp;#0;&amp;#X41;&amp;#1114112;&amp;#66</a>", "0"}},
        {"the declarations come first",
         6,
         parse("<a/><?xml v ?><!DOCTYPE d>"),
         {"<?xml v ?><!DOCTYPE d><a />", "0"}},
        {"an open element is closed at the end", 5, parse("<a><b>"), {"<a><b /></a>", "-9"}},
        {"an end tag of an outer element stops the parse",
         6,
         parse("<a><b></a><c/>"),
         {"<a><b /></a>", "-9"}},
        {"an end tag nothing opened stops the parse", 6, parse("<a></b><c/>"), {"<a />", "-10"}},
        {"an unquoted attribute is malformed", 6, parse("<a b=c/>"), {"", "-6"}},
        {"an open attribute value", 6, parse("<a b='c/>"), {"", "-8"}},
        {"an open comment", 6, parse("<a/><!-- b"), {"<a />", "-5"}},
        {"an open declaration", 6, parse("<a/><?xml"), {"<a />", "-3"}},
        {"removeNode takes a node out of the tree", 6, edit, {"2", "<r />", "0"}},
        {"an element with an id is a member of its document", 5, idMember, {"<b id=\"k\" />"}},
        {"nodeName splits at its first colon", 6, names, {"a", "b:c", "", "", "a:", ""}},
        {"a node needs a type and a value", 6, unmade, {"undefined", "1"}},
        {"a node may take its own parent as a child", 6, cycle, {"r", "true"}},
    });
}

TEST(Classes, SystemAndItsSecurity) {
    // The clipboard, the settings panel and the domains a movie names reach nothing: each call
    // gives undefined. exactSettings is true from SWF 7, a name of SWF 6; allowInsecureDomain one of
    // SWF 7.
    const auto calls = [](Avm1Assembler &a) {
        // Each of the four calls below traces its result, undefined in every version.
        callMethod(a, "System", "setClipboard", 1, [](Avm1Assembler &b) { b.push("text"); });
        a.op(Code::Trace);
        callMethod(a, "System", "showSettings", 1, [](Avm1Assembler &b) { b.push(1.0); });
        a.op(Code::Trace);
        callMethod(a, "System.security", "allowDomain", 1, [](Avm1Assembler &b) { b.push("example.com"); });
        a.op(Code::Trace);
        callMethod(a, "System.security", "loadPolicyFile", 1, [](Avm1Assembler &b) { b.push("x.xml"); });
        a.op(Code::Trace);
        // sandboxType is the same text in every version shown.
        traceOf(a, "System.security.sandboxType");
        // exactSettings is true from SWF 7, false in SWF 6 and undefined in SWF 5.
        traceOf(a, "System.exactSettings");
        // allowInsecureDomain is a function from SWF 7 only.
        traceTypeOf(a, "System.security.allowInsecureDomain");
    };
    // The same script in each of the versions 8 down to 5, to show which names each one sees.
    check({
        {"SWF 8",
         8,
         calls,
         {"undefined", "undefined", "undefined", "undefined", "localTrusted", "true", "function"}},
        {"SWF 7",
         7,
         calls,
         {"undefined", "undefined", "undefined", "undefined", "localTrusted", "true", "function"}},
        {"SWF 6",
         6,
         calls,
         {"undefined", "undefined", "undefined", "undefined", "localTrusted", "false", "undefined"}},
        {"SWF 5",
         5,
         calls,
         {"undefined", "undefined", "undefined", "undefined", "localTrusted", "undefined", "undefined"}},
    });
}
