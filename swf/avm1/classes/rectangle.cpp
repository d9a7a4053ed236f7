// flash.geom.Rectangle, a class of SWF 8 players written in ActionScript: x, y, width and height
// are plain properties; the edges and corners are properties with accessors on the prototype.
#include "swf/avm1/classes/members.h"

#include <algorithm>
#include <cmath>

namespace swf::avm1 {

namespace {

// Every read in this file goes through the interpreter's member lookup, so a value a script put on
// the object or its prototype is what the methods see.
Value get(Interpreter &vm, const Value &o, std::string_view name) {
    return vm.getMember(o, name);
}

double num(Interpreter &vm, const Value &o, std::string_view name) {
    return vm.toNumber(vm.getMember(o, name));
}

// Looks up the global's own `flash`, then `geom`, then the class on each call, so a script that
// replaced flash.geom.Point or flash.geom.Rectangle gets its replacement from make, clone and
// equals.
Value geomClass(Interpreter &vm, std::string_view name) {
    Value flash = vm.global()->findOwn("flash") ? vm.global()->findOwn("flash")->value : Value();
    return vm.getMember(vm.getMember(flash, "geom"), name);
}

// The values are copied into a vector and passed to the class's constructor; an empty list
// constructs with no arguments, which for Rectangle empties it through setEmpty.
Value make(Interpreter &vm, std::string_view cls, std::initializer_list<Value> values) {
    std::vector<Value> args(values);
    return vm.construct(geomClass(vm, cls), args);
}

void set(Interpreter &vm, const Value &t, std::string_view name, const Value &v) {
    vm.setMember(t, name, v);
}

// Without arguments the rectangle is emptied by its own setEmpty, whatever that is now.
Value construct(Interpreter &vm, const Value &t, Args a) {
    // `new Rectangle()` runs setEmpty as a method call, so a script's replacement of it runs
    // instead; given one or more arguments, all four fields are written, each from arg() at its
    // index.
    if (a.empty()) {
        vm.callMethod(t, "setEmpty", {});
        return Value();
    }
    static constexpr std::string_view kFields[] = {"x", "y", "width", "height"};
    for (std::size_t i = 0; i < 4; ++i)
        set(vm, t, kFields[i], arg(a, i));
    return Value();
}

// The edges use the action's addition, not numeric +, so a string field concatenates: x "1" and
// width 2 give right "12".
Value right(Interpreter &vm, const Value &t) {
    return add2(vm, get(vm, t, "x"), get(vm, t, "width"));
}
Value bottom(Interpreter &vm, const Value &t) {
    return add2(vm, get(vm, t, "y"), get(vm, t, "height"));
}

Value getLeft(Interpreter &vm, const Value &t, Args) {
    return get(vm, t, "x");
}
Value setLeft(Interpreter &vm, const Value &t, Args a) {
    set(vm, t, "x", arg(a, 0));
    return Value();
}
Value getTop(Interpreter &vm, const Value &t, Args) {
    return get(vm, t, "y");
}
Value setTop(Interpreter &vm, const Value &t, Args a) {
    set(vm, t, "y", arg(a, 0));
    return Value();
}
Value getRight(Interpreter &vm, const Value &t, Args) {
    return right(vm, t);
}
Value getBottom(Interpreter &vm, const Value &t, Args) {
    return bottom(vm, t);
}
// The new bottom moves only the height: y 10 and bottom 50 give height 40, while y stays.
Value setBottom(Interpreter &vm, const Value &t, Args a) {
    set(vm, t, "height", Value(vm.toNumber(arg(a, 0)) - num(vm, t, "y")));
    return Value();
}
Value getTopLeft(Interpreter &vm, const Value &t, Args) {
    // Each read builds a new Point through flash.geom.Point, so changing the returned point does
    // not move the rectangle.
    return make(vm, "Point", {get(vm, t, "x"), get(vm, t, "y")});
}
Value getBottomRight(Interpreter &vm, const Value &t, Args) {
    return make(vm, "Point", {right(vm, t), bottom(vm, t)});
}
Value getSize(Interpreter &vm, const Value &t, Args) {
    return make(vm, "Point", {get(vm, t, "width"), get(vm, t, "height")});
}

Value toString(Interpreter &vm, const Value &t, Args) {
    // x 1, y 2, width 3, height 4 give "(x=1, y=2, w=3, h=4)"; each field goes through addition
    // with a string, so it shows in its string form.
    Value s = add2(vm, Value("(x="), get(vm, t, "x"));
    s = add2(vm, add2(vm, s, Value(", y=")), get(vm, t, "y"));
    s = add2(vm, add2(vm, s, Value(", w=")), get(vm, t, "width"));
    s = add2(vm, add2(vm, s, Value(", h=")), get(vm, t, "height"));
    return add2(vm, s, Value(")"));
}

Value clone(Interpreter &vm, const Value &t, Args) {
    return make(vm, "Rectangle",
                {get(vm, t, "x"), get(vm, t, "y"), get(vm, t, "width"), get(vm, t, "height")});
}

// The terms of `a && b && ...` as the actions run them: each term runs only while the ones
// before it held, and the result is the first term that does not hold, or the last.
template <class... Terms> Value allOf(Interpreter &vm, Terms... terms) {
    // The fold stops at the first term whose value is false, leaving that value in last; with no
    // term that fails, last holds the final term's value.
    Value last;
    ((last = terms(), vm.toBoolean(last)) && ...);
    return last;
}

// `a >= b`: the negation of Less2, which gives undefined for NaN.
Value notLess(Interpreter &vm, const Value &a, const Value &b) {
    // Because an undefined Less2 counts as false, a NaN operand makes notLess true: contains(NaN,
    // 0) passes the left test and then stops at the right test with undefined.
    return Value(!vm.toBoolean(less2(vm, a, b)));
}

// x >= left && x < right && y >= top && y < bottom.
Value containsXY(Interpreter &vm, const Value &t, const Value &x, const Value &y) {
    // Left and top edges are inside, right and bottom are outside: for 0,0,10,10, (0,0) gives true
    // and (10,5) gives false.
    return allOf(
        vm, [&] { return notLess(vm, x, get(vm, t, "x")); }, [&] { return less2(vm, x, right(vm, t)); },
        [&] { return notLess(vm, y, get(vm, t, "y")); }, [&] { return less2(vm, y, bottom(vm, t)); });
}

Value contains(Interpreter &vm, const Value &t, Args a) {
    return containsXY(vm, t, arg(a, 0), arg(a, 1));
}

Value containsPoint(Interpreter &vm, const Value &t, Args a) {
    Value p = arg(a, 0);
    return containsXY(vm, t, get(vm, p, "x"), get(vm, p, "y"));
}

// The other rectangle's right and bottom edges are worked out first; then its corner is
// contained and those edges are not past ours.
Value containsRectangle(Interpreter &vm, const Value &t, Args a) {
    Value r = arg(a, 0);
    // For this 0,0,10,10 and other 5,5,5,5 the corner is inside and both 10 >= 10 hold, so a
    // shared right or bottom edge still counts as contained.
    const Value otherRight = right(vm, r), otherBottom = bottom(vm, r);
    return allOf(
        vm, [&] { return containsXY(vm, t, get(vm, r, "x"), get(vm, r, "y")); },
        [&] { return notLess(vm, right(vm, t), otherRight); },
        [&] { return notLess(vm, bottom(vm, t), otherBottom); });
}

bool looseEqual(Interpreter &vm, const Value &a, const Value &b) {
    // Both sides become primitives first, so a field holding "1" equals one holding 1.
    return looseEqualsPrimitive(vm.toPrimitive(a), vm.toPrimitive(b), vm.version());
}

Value equals(Interpreter &vm, const Value &t, Args a) {
    Value r = arg(a, 0);
    // Only an object that is an instance of the current flash.geom.Rectangle can be equal;
    // anything else gives false before any field is read.
    if (!r.isObject() || !vm.instanceOf(r, geomClass(vm, "Rectangle").object()))
        return Value(false);
    for (std::string_view f : {"x", "y", "width", "height"})
        if (!looseEqual(vm, get(vm, t, f), get(vm, r, f)))
            return Value(false);
    return Value(true);
}

// Each side moves out by the delta: 0,0,10,10 inflated by (2,3) becomes x -2, width 14, y -3,
// height 16; x and y are set numerically, width and height through addition.
void inflateBy(Interpreter &vm, const Value &t, double dx, double dy) {
    set(vm, t, "x", Value(num(vm, t, "x") - dx));
    set(vm, t, "width", add2(vm, get(vm, t, "width"), Value(2 * dx)));
    set(vm, t, "y", Value(num(vm, t, "y") - dy));
    set(vm, t, "height", add2(vm, get(vm, t, "height"), Value(2 * dy)));
}

Value inflate(Interpreter &vm, const Value &t, Args a) {
    inflateBy(vm, t, vm.toNumber(arg(a, 0)), vm.toNumber(arg(a, 1)));
    return Value();
}

Value inflatePoint(Interpreter &vm, const Value &t, Args a) {
    inflateBy(vm, t, num(vm, arg(a, 0), "x"), num(vm, arg(a, 0), "y"));
    return Value();
}

// The deltas are added as given, so offset("5", 0) on x 1 makes x the string "15".
void offsetBy(Interpreter &vm, const Value &t, const Value &dx, const Value &dy) {
    set(vm, t, "x", add2(vm, get(vm, t, "x"), dx));
    set(vm, t, "y", add2(vm, get(vm, t, "y"), dy));
}

Value offset(Interpreter &vm, const Value &t, Args a) {
    offsetBy(vm, t, arg(a, 0), arg(a, 1));
    return Value();
}

Value offsetPoint(Interpreter &vm, const Value &t, Args a) {
    offsetBy(vm, t, get(vm, arg(a, 0), "x"), get(vm, arg(a, 0), "y"));
    return Value();
}

Value isEmpty(Interpreter &vm, const Value &t, Args) {
    // A NaN width or height fails `<= 0`, so a rectangle with NaN fields is not empty unless the
    // other field is at most 0.
    return Value(num(vm, t, "width") <= 0 || num(vm, t, "height") <= 0);
}

Value setEmpty(Interpreter &vm, const Value &t, Args) {
    for (std::string_view f : {"x", "y", "width", "height"})
        set(vm, t, f, Value(0));
    return Value();
}

// Left, top, right and bottom as numbers, for the set operations below.
struct Edges {
    double l, t, r, b;
};

Edges edges(Interpreter &vm, const Value &v) {
    return {num(vm, v, "x"), num(vm, v, "y"), vm.toNumber(right(vm, v)), vm.toNumber(bottom(vm, v))};
}

// For 0,0,10,10 and 5,5,10,10 the overlap is left 5, top 5, right 10, bottom 10, giving (5,5,5,5);
// rectangles that only touch give r == l and so an empty Rectangle of zeros.
Value intersection(Interpreter &vm, const Value &t, Args a) {
    Edges p = edges(vm, t), q = edges(vm, arg(a, 0));
    double l = std::max(p.l, q.l), tp = std::max(p.t, q.t), r = std::min(p.r, q.r), b = std::min(p.b, q.b);
    if (r <= l || b <= tp)
        return make(vm, "Rectangle", {});
    return make(vm, "Rectangle", {Value(l), Value(tp), Value(r - l), Value(b - tp)});
}

Value intersects(Interpreter &vm, const Value &t, Args a) {
    Edges p = edges(vm, t), q = edges(vm, arg(a, 0));
    // The comparisons are strict, so rectangles that share only an edge do not intersect.
    return Value(std::min(p.r, q.r) > std::max(p.l, q.l) && std::min(p.b, q.b) > std::max(p.t, q.t));
}

Value unionOf(Interpreter &vm, const Value &t, Args a) {
    Edges p = edges(vm, t), q = edges(vm, arg(a, 0));
    // The bounding box of both, with no case for empty rectangles: 0,0,0,0 with 5,5,1,1 gives
    // 0,0,6,6.
    double l = std::min(p.l, q.l), tp = std::min(p.t, q.t), r = std::max(p.r, q.r), b = std::max(p.b, q.b);
    return make(vm, "Rectangle", {Value(l), Value(tp), Value(r - l), Value(b - tp)});
}

constexpr Member kPrototype[] = {
    scripted("clone", clone),
    scripted("contains", contains),
    scripted("containsPoint", containsPoint),
    scripted("containsRectangle", containsRectangle),
    scripted("equals", equals),
    scripted("inflate", inflate),
    scripted("inflatePoint", inflatePoint),
    scripted("intersection", intersection),
    scripted("intersects", intersects),
    scripted("isEmpty", isEmpty),
    scripted("offset", offset),
    scripted("offsetPoint", offsetPoint),
    scripted("setEmpty", setEmpty),
    scripted("toString", toString),
    scripted("union", unionOf),
};

// Setting left or top moves x or y without changing width or height, so right and bottom move with
// them; right, topLeft, bottomRight and size have no setter.
constexpr Member kAccessors[] = {
    accessor("left", getLeft, setLeft, 0),       accessor("top", getTop, setTop, 0),
    accessor("right", getRight, nullptr, 0),     accessor("bottom", getBottom, setBottom, 0),
    accessor("topLeft", getTopLeft, nullptr, 0), accessor("bottomRight", getBottomRight, nullptr, 0),
    accessor("size", getSize, nullptr, 0),
};

} // namespace

void installRectangle(Interpreter &vm) {
    NativeFunction *ctor =
        definePackageClass(vm, flashPackage(vm, "geom"), "Rectangle", construct, {}, kPrototype);
    // The accessors are added after the class exists, onto the prototype object read back from the
    // constructor's `prototype` member.
    Object *proto = vm.getMember(Value(static_cast<Object *>(ctor)), "prototype").object();
    defineMembers(vm, proto, kAccessors);
}

} // namespace swf::avm1
