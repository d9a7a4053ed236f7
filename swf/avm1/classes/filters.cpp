// flash.filters: BitmapFilter and the filters of SWF 8 players. A filter keeps its settings in
// the object itself; scripts reach them through accessors of the class's prototype, which give
// undefined on anything that is not a filter of that class.
#include "swf/avm1/classes/members.h"

#include <algorithm>
#include <map>
#include <string>

namespace swf::avm1 {

namespace {

// Blur: a number kept within [0, 255] (NaN stays NaN); Quality: an integer within [0, 15].
enum class Kind : std::uint8_t { Number, Blur, Quality, Boolean, String, Array };

// One setting of a filter class. Its kind decides how convert coerces values assigned to it.
// `number` is the default of the numeric kinds and `text` the default of String. Boolean and Array
// ignore both: they start at false or at a new empty array.
struct Setting {
    std::string_view name;
    Kind kind;
    double number = 0;
    std::string_view text = {};
};

// `settings` is in constructor-argument order. construct gives the i-th argument to the i-th
// setting.
struct FilterClass {
    std::string_view name;
    std::initializer_list<Setting> settings;
};

// Each entry becomes one constructor under flash.filters. The listed order is the argument order,
// so new GlowFilter(0x00FF00, 0.5) sets color and alpha and leaves the other six settings at these
// defaults.
const FilterClass kClasses[] = {
    {"BlurFilter", {{"blurX", Kind::Blur, 4}, {"blurY", Kind::Blur, 4}, {"quality", Kind::Quality, 1}}},
    {"GlowFilter",
     {{"color", Kind::Number, 0xFF0000},
      {"alpha", Kind::Number, 1},
      {"blurX", Kind::Blur, 6},
      {"blurY", Kind::Blur, 6},
      {"strength", Kind::Number, 2},
      {"quality", Kind::Quality, 1},
      {"inner", Kind::Boolean},
      {"knockout", Kind::Boolean}}},
    {"DropShadowFilter",
     {{"distance", Kind::Number, 4},
      {"angle", Kind::Number, 45},
      {"color", Kind::Number, 0},
      {"alpha", Kind::Number, 1},
      {"blurX", Kind::Blur, 4},
      {"blurY", Kind::Blur, 4},
      {"strength", Kind::Number, 1},
      {"quality", Kind::Quality, 1},
      {"inner", Kind::Boolean},
      {"knockout", Kind::Boolean},
      {"hideObject", Kind::Boolean}}},
    {"BevelFilter",
     {{"distance", Kind::Number, 4},
      {"angle", Kind::Number, 45},
      {"highlightColor", Kind::Number, 0xFFFFFF},
      {"highlightAlpha", Kind::Number, 1},
      {"shadowColor", Kind::Number, 0},
      {"shadowAlpha", Kind::Number, 1},
      {"blurX", Kind::Blur, 4},
      {"blurY", Kind::Blur, 4},
      {"strength", Kind::Number, 1},
      {"quality", Kind::Quality, 1},
      {"type", Kind::String, 0, "inner"},
      {"knockout", Kind::Boolean}}},
    {"GradientBevelFilter",
     {{"distance", Kind::Number, 4},
      {"angle", Kind::Number, 45},
      {"colors", Kind::Array},
      {"alphas", Kind::Array},
      {"ratios", Kind::Array},
      {"blurX", Kind::Blur, 4},
      {"blurY", Kind::Blur, 4},
      {"strength", Kind::Number, 1},
      {"quality", Kind::Quality, 1},
      {"type", Kind::String, 0, "inner"},
      {"knockout", Kind::Boolean}}},
    {"ColorMatrixFilter", {{"matrix", Kind::Array}}},
};

// An instance of one filter class. filterOf compares `cls` by pointer, so a GlowFilter accessor
// called on a BlurFilter finds no filter and gives undefined.
class FilterObject : public Object {
public:
    FilterObject(Object *proto, const FilterClass *cls) : Object(proto), cls(cls) {}
    // Array settings hold objects, so marking every setting value keeps them alive as long as the
    // filter is.
    void markChildren(Heap &heap) override {
        Object::markChildren(heap);
        for (auto &[name, v] : settings)
            heap.mark(v);
    }
    const FilterClass *cls;
    // Keyed by setting name. The allocator in installFilters fills every name of the class, so
    // getters normally find each one.
    std::map<std::string, Value, std::less<>> settings;
};

// Coerces a value assigned to a setting. Blur turns -3 into 0 and 300 into 255, while NaN fails
// both comparisons and stays NaN. Quality turns 20 into 15 and -1 into 0. Array keeps an array
// value itself and replaces anything else with a new empty array.
Value convert(Interpreter &vm, Kind kind, const Value &v) {
    switch (kind) {
    case Kind::Number:
        return Value(vm.toNumber(v));
    case Kind::Blur: {
        const double d = vm.toNumber(v);
        return Value(d < 0 ? 0.0 : d > 255 ? 255.0 : d);
    }
    case Kind::Quality:
        return Value(static_cast<double>(std::clamp(vm.toInt32(v), 0, 15)));
    case Kind::Boolean:
        return Value(vm.toBoolean(v));
    case Kind::String:
        return Value(vm.toString(v));
    case Kind::Array:
        return asArray(v) ? v : Value(static_cast<Object *>(vm.newArray()));
    }
    // Reached only for a kind outside the enumeration.
    return Value();
}

// The default of a setting on a fresh filter. An Array setting gets a new empty array for each
// call, so no two filters start with the same array.
Value initial(Interpreter &vm, const Setting &s) {
    switch (s.kind) {
    case Kind::Number:
    case Kind::Blur:
    case Kind::Quality:
        return Value(s.number);
    case Kind::Boolean:
        return Value(false);
    case Kind::String:
        return Value(s.text);
    case Kind::Array:
        break;
    }
    return Value(static_cast<Object *>(vm.newArray()));
}

// Gives the object only when it is a FilterObject of exactly `cls`. A plain object whose prototype
// chain reaches the filter prototype gives null.
FilterObject *filterOf(const Value &t, const FilterClass *cls) {
    auto *f = t.object() ? dynamic_cast<FilterObject *>(t.object()) : nullptr;
    return f && f->cls == cls ? f : nullptr;
}

// A filter's __constructor__ can be listed, unlike that of other objects `new` makes.
Value construct(Interpreter &vm, const Value &t, Args a, const FilterClass *cls) {
    // Called with any other `this`, the constructor changes nothing and gives undefined.
    FilterObject *f = filterOf(t, cls);
    if (!f)
        return Value();
    // The defaults come with the new object: a constructor called on a filter again changes only
    // the settings it is given.
    std::size_t i = 0;
    // Extra arguments are ignored and missing ones leave the current value. For example, new
    // BlurFilter(10) gives blurX 10, blurY 4, quality 1.
    for (const Setting &s : cls->settings) {
        if (i < a.size())
            f->settings[std::string(s.name)] = convert(vm, s.kind, a[i]);
        ++i;
    }
    // Setting the flags to zero clears every flag of the object's own __constructor__, if it has
    // one, not only its hiding.
    if (Property *p = f->findOwn("__constructor__"))
        p->flags = 0;
    return Value();
}

// Works for a filter of any class. A non-filter `this` gives undefined.
Value clone(Interpreter &vm, const Value &t, Args) {
    auto *f = t.object() ? dynamic_cast<FilterObject *>(t.object()) : nullptr;
    if (!f)
        return Value();
    // The copy keeps the original's prototype and class, so that class's accessors accept it. It
    // never runs construct: its settings are only the copied ones.
    auto *copy = vm.heap().make<FilterObject>(f->proto(), f->cls);
    copy->settings = f->settings;
    return Value(static_cast<Object *>(copy));
}

// clone sits on BitmapFilter's prototype, which every filter prototype made in installFilters
// inherits.
constexpr Member kBitmapFilter[] = {
    method("clone", clone, 0, 8),
};

} // namespace

// Makes BitmapFilter, then for each entry of kClasses a prototype that inherits BitmapFilter's
// prototype, a constructor, and one accessor pair per setting on that prototype.
void installFilters(Interpreter &vm) {
    Object *pkg = flashPackage(vm, "filters");
    NativeFunction *base = definePackageClass(
        vm, pkg, "BitmapFilter", [](Interpreter &, const Value &, Args) { return Value(); }, {},
        kBitmapFilter);
    Object *baseProto = base->findOwn("prototype")->value.object();
    for (const FilterClass &cls : kClasses) {
        const FilterClass *c = &cls;
        Object *proto = vm.heap().make<Object>(baseProto);
        // Each filter prototype's __constructor__ is BitmapFilter, hidden and of SWF 6.
        proto->setOwn("__constructor__", Value(static_cast<Object *>(base)), kDontEnum | kSwf6);
        // The second function makes the object: a FilterObject of this class with every setting at
        // its default. construct therefore only writes the arguments it is given.
        NativeFunction *ctor =
            vm.newFunction([c](Interpreter &vm, const Value &t, Args a) { return construct(vm, t, a, c); },
                           [c, proto](Interpreter &vm) -> Object * {
                               auto *f = vm.heap().make<FilterObject>(proto, c);
                               for (const Setting &s : c->settings)
                                   f->settings[std::string(s.name)] = initial(vm, s);
                               return f;
                           });
        ctor->setOwn("prototype", Value(proto), kDontEnum | kDontDelete);
        pkg->setOwn(cls.name, Value(static_cast<Object *>(ctor)));
        // The settings are accessor properties on the prototype, not on instances. Their values
        // live in each filter's `settings` map.
        for (const Setting &s : cls.settings) {
            std::string name(s.name);
            Kind kind = s.kind;
            // Flags 0 leave the accessor enumerable and deletable.
            Property &p = proto->setOwn(s.name, Value(), 0);
            // `name` is captured as a std::string, so each accessor owns its key. A name missing
            // from the map gives undefined.
            p.getter = vm.newFunction([c, name](Interpreter &, const Value &t, Args) {
                FilterObject *f = filterOf(t, c);
                if (!f)
                    return Value();
                auto it = f->settings.find(name);
                return it != f->settings.end() ? it->second : Value();
            });
            // The setter converts with the kind of its own setting. On anything that is not a
            // filter of this class it does nothing.
            p.setter = vm.newFunction([c, name, kind](Interpreter &vm, const Value &t, Args a) {
                if (FilterObject *f = filterOf(t, c))
                    f->settings[name] = convert(vm, kind, arg(a, 0));
                return Value();
            });
        }
    }
}

} // namespace swf::avm1
