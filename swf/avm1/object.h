// AVM1 objects: properties, prototypes, functions, arrays, and the garbage-collected heap.
#pragma once

#include "swf/avm1/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace swf::avm1 {

class Heap;
class Program;
class Interpreter;
class StageObject;

enum PropertyFlags : std::uint16_t {
    kDontEnum = 1,
    kDontDelete = 2,
    kReadOnly = 4,
    // Names the player hides from movies of earlier versions (the object still lists them).
    kSwf6 = 0x80,
    kNotSwf6 = 0x100, // hidden from SWF 6 movies only
    kSwf7 = 0x400,
    kSwf8 = 0x1000,
    kSwf9 = 0x2000,
    kVersionFlags = kSwf6 | kNotSwf6 | kSwf7 | kSwf8 | kSwf9,
};

// Whether code of `version` sees a property with these flags.
constexpr bool visibleIn(std::uint16_t flags, int version) {
    if (!(flags & kVersionFlags))
        return true;
    return !((flags & kSwf6) && version < 6) && !((flags & kNotSwf6) && version == 6) &&
           !((flags & kSwf7) && version < 7) && !((flags & kSwf8) && version < 8) &&
           !((flags & kSwf9) && version < 9);
}

// Whether a write from code of `version` finds the property. A name hidden from that version is
// a fresh property to the write (its flags are cleared), except that SWF 6 code writes through a
// name kept for SWF 7.
constexpr bool writableIn(std::uint16_t flags, int version) {
    return visibleIn(flags, version) || (version == 6 && (flags & kSwf7));
}

// Whether code of `version` follows an object's __proto__ with these flags to its prototype.
// The link is cut by the names of later versions, but SWF 6 code only drops a SWF 7 one.
constexpr bool linkVisibleIn(std::uint16_t flags, int version) {
    if ((flags & kSwf6) && version < 6)
        return false;
    if ((flags & kSwf7) && version < 7)
        return false;
    return !((flags & (kSwf8 | kSwf9)) && version < 6);
}

// A counted reference to an interned name.
class NameRef {
public:
    NameRef() = default;
    explicit NameRef(Name *n) : m_name(n) {
        if (n)
            ++n->refs;
    }
    NameRef(const NameRef &o) : NameRef(o.m_name) {}
    NameRef(NameRef &&o) noexcept : m_name(o.m_name) { o.m_name = nullptr; }
    NameRef &operator=(NameRef o) noexcept {
        std::swap(m_name, o.m_name);
        return *this;
    }
    ~NameRef() {
        if (m_name && --m_name->refs == 0)
            destroyName(m_name);
    }
    Name *get() const { return m_name; }
    Name *operator->() const { return m_name; }
    explicit operator bool() const { return m_name != nullptr; }
    std::string_view text() const { return m_name ? std::string_view(m_name->text) : std::string_view(); }

private:
    Name *m_name = nullptr;
};

// The names of one heap: each distinct text once, with its folded form. A name leaves the table
// when nothing refers to it any more (no slot, no value, no code), so a movie that makes ever new
// names keeps only those still in use.
class NameTable {
public:
    NameTable() = default;
    NameTable(const NameTable &) = delete;
    NameTable &operator=(const NameTable &) = delete;
    // Names still referred to (by code kept elsewhere) outlive the table outside of it.
    ~NameTable();
    // The record of `text`, made when there is none.
    NameRef intern(std::string_view text);
    // The record of `text` when one exists.
    Name *find(std::string_view text) const;
    std::size_t size() const { return m_count; }
    static std::uint32_t hashOf(std::string_view text) {
        std::uint32_t h = 2166136261u;
        for (unsigned char c : text)
            h = (h ^ c) * 16777619u;
        return h;
    }

private:
    friend void destroyName(Name *n) noexcept;
    Name *add(std::string_view text, std::uint32_t hash); // a new record, its own folded form
    Name *find(std::string_view text, std::uint32_t hash) const;
    // Open addressing over a power-of-two array, kept at most three quarters full; a removal
    // moves the records after it back, so no slot is ever a tombstone.
    std::size_t home(std::uint32_t hash) const { return (hash * 2654435769u) >> (32 - m_bits); }
    void insert(Name *n);
    void erase(Name *n);
    void resize(int bits);
    // The hash beside the record: a probe compares it without reading the record.
    struct Entry {
        Name *name = nullptr;
        std::uint32_t hash = 0;
    };
    std::vector<Entry> m_slots;
    std::size_t m_count = 0;
    int m_bits = 0;
};

// A property name as lookups take it: its text and, for a name of decoded code or a string value
// made from one, its interned record (which spares the lookup hashing and comparing the text).
struct PropName {
    std::string_view text;
    const Name *name = nullptr;
    PropName(std::string_view t) : text(t) {}
    PropName(const char *t) : text(t) {}
    PropName(const std::string &t) : text(t) {}
    PropName(const NameRef &n) : text(n.text()), name(n.get()) {}
    // A string value: its text, and its name when it shares one's block.
    static PropName of(const Value &v) {
        PropName p(v.string());
        p.name = v.name();
        return p;
    }
    operator std::string_view() const { return text; }
};

struct Property {
    Value value;
    Object *getter = nullptr; // addProperty
    Object *setter = nullptr;
    std::uint16_t flags = 0;
};

// Objects a member lookup visits at most: the object and 256 prototypes above it.
inline constexpr int kMaxProtoDepth = 257;

class Object {
public:
    // An object made with a prototype has it as the own property __proto__ (DontEnum, DontDelete).
    explicit Object(Object *proto = nullptr) : m_proto(proto) {
        if (proto) {
            m_protoSlot.value = Value(proto);
            m_protoSlot.flags = kDontEnum | kDontDelete;
            m_hasProtoSlot = true;
        }
    }
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    virtual ~Object() = default;

    Object *proto() const { return m_proto; }
    void setProto(Object *p);

    // Own properties; names are compared without regard to ASCII case unless the heap is case-sensitive.
    Property *findOwn(const PropName &name);
    const Property *findOwn(const PropName &name) const;
    // Creates or overwrites (flags are set only when the property is created).
    Property &setOwn(const PropName &name, Value v, std::uint16_t flags = 0);
    bool removeOwn(const PropName &name);
    // Own property names in creation order.
    void ownKeys(std::vector<std::string> &out, bool enumerableOnly) const;
    std::size_t ownCount() const { return m_slots.size(); }
    // Finds a property on this object or its prototypes (guards against cycles).
    Property *findProperty(const PropName &name, Object **holder = nullptr);
    // Forgets every own property (the storage is kept for reuse).
    void clearOwn();
    void reserveOwn(std::size_t n) { m_slots.reserve(n); }
    // The same as code of `version` sees it: hidden names are passed over, and a hidden
    // __proto__ ends the chain. `depthOut` receives how many links were followed.
    // `limit` objects are visited at most; past them `depthOut` is not negative.
    Property *findVisible(const PropName &name, int version, Object **holder = nullptr,
                          int *depthOut = nullptr, int limit = kMaxProtoDepth);
    // The prototype code of `version` reaches from here (nullptr when __proto__ is hidden).
    Object *visibleProto(int version) const {
        return m_hasProtoSlot && linkVisibleIn(m_protoSlot.flags, version) ? m_proto : nullptr;
    }

    // Hooks for objects with virtual members (clips, text fields, arrays, strings).
    // get: return true when handled. set: return true when handled (no plain property is written).
    virtual bool getSpecial(Interpreter &, std::string_view, Value &) { return false; }
    virtual bool setSpecial(Interpreter &, std::string_view, const Value &) { return false; }
    virtual bool hasSpecial(std::string_view) const { return false; }
    virtual void specialKeys(std::vector<std::string> &) const {}
    virtual bool removeSpecial(std::string_view) { return false; }
    virtual void markChildren(Heap &heap);

    virtual std::string_view className() const { return "Object"; }
    virtual bool isFunction() const { return false; }
    virtual bool isSuper() const { return false; }
    virtual StageObject *asStage() { return nullptr; }
    // The wrapped primitive of Number/String/Boolean objects and the time of Dates.
    virtual bool primitive(Value &) const { return false; }

    bool caseSensitive() const { return m_caseSensitive; }
    // "__proto__", with the case rule of this object's names.
    bool isProtoName(std::string_view name) const;

    // Arbitrary native state for built-in classes (e.g. Color target, Sound volume).
    std::uint32_t nativeTag = 0;

    // Object.watch: a callback per property name, called when the property is set.
    struct Watch {
        std::string key;
        Object *callback = nullptr;
        Value userData;
        int running = 0; // callbacks of this watch under way, one inside the other
        // The name was deleted while the callback ran: the callback's value is not stored.
        bool deleted = false;
    };
    Watch *findWatch(std::string_view name);
    void watch(std::string_view name, Object *callback, Value userData);
    bool unwatch(std::string_view name);
    bool hasWatches() const { return m_watches && !m_watches->empty(); }

private:
    friend class Heap;
    struct Slot {
        NameRef name;
        const Name *key; // the name as this object compares names: itself or its folded form
        Property prop;
    };
    static constexpr std::size_t kScanSlots = 8; // beyond this many names an index is kept
    std::string key(std::string_view name) const;
    // The record this object's slots would have as key for `name`; nullptr when no name of the
    // table is one (then no slot has it). Only for objects of a heap.
    const Name *keyOf(const PropName &name) const;
    const Name *keyOf(const Name *n) const { return m_caseSensitive ? n : n->folded; }
    std::int64_t slotOf(const PropName &name) const;
    void rebuildIndex();
    // Slot names of the heap's table (before an object is adopted it has none).
    void internNames(NameTable &table);

    Object *m_proto;
    // __proto__ lives apart from the other slots; m_proto is the object it holds, if any.
    Property m_protoSlot;
    bool m_hasProtoSlot = false;
    std::unique_ptr<std::vector<Watch>> m_watches;
    std::vector<Slot> m_slots;
    std::unordered_map<const Name *, std::uint32_t> m_index; // by key
    NameTable *m_names = nullptr;                            // of the heap, once adopted
    bool m_caseSensitive = false;
    bool m_marked = false;
};

using Args = std::span<const Value>;
// The i-th argument, undefined when the call passed fewer.
inline Value arg(Args a, std::size_t i) {
    return i < a.size() ? a[i] : Value();
}

class FunctionObject : public Object {
public:
    using Object::Object;
    bool isFunction() const override { return true; }
    std::string_view className() const override { return "Function"; }
    virtual Value call(Interpreter &vm, const Value &thisv, Args args) = 0;
    // For `new`: the object the constructor works on, or nullptr to create a plain object from
    // `prototype`.
    virtual Object *allocate(Interpreter &) { return nullptr; }
};

class NativeFunction : public FunctionObject {
public:
    using Fn = std::function<Value(Interpreter &, const Value &thisv, Args)>;
    using Alloc = std::function<Object *(Interpreter &)>;
    NativeFunction(Object *proto, Fn fn, Alloc alloc = {})
        : FunctionObject(proto), m_fn(std::move(fn)), m_alloc(std::move(alloc)) {}
    Value call(Interpreter &vm, const Value &thisv, Args args) override { return m_fn(vm, thisv, args); }
    Object *allocate(Interpreter &vm) override { return m_alloc ? m_alloc(vm) : nullptr; }

private:
    Fn m_fn;
    Alloc m_alloc;
};

// Action bytes of one code block with the version of the file they came from.
struct Code {
    std::shared_ptr<Program> program;
    int version = 6;
    std::string_view name; // for logs ("frame 3 of pages", "onClipEvent(load)")
};

class ScriptFunction : public FunctionObject {
public:
    struct Param {
        std::uint8_t reg = 0;
        NameRef name;
    };
    ScriptFunction(Object *proto) : FunctionObject(proto) {}
    Value call(Interpreter &vm, const Value &thisv, Args args) override;
    void markChildren(Heap &heap) override;

    std::shared_ptr<Program> program;
    std::uint32_t begin = 0, end = 0;
    int version = 6;
    std::shared_ptr<const std::vector<Value>> constants;
    std::string name;
    std::vector<Param> params;
    bool isFunction2 = false;
    std::uint8_t registerCount = 0;
    std::uint16_t flags = 0;
    std::vector<Object *> scope; // captured chain (SWF 6+), outermost first
    StageObject *definingClip = nullptr;
    Object *outerThis = nullptr; // `this` where the function was defined
};

// Arrays keep their elements densely; other properties are ordinary.
class ArrayObject : public Object {
public:
    // `length` is an own property (DontEnum, DontDelete) whose flags scripts can change; its value
    // is the element count, read and written through the special members.
    explicit ArrayObject(Object *proto = nullptr) : Object(proto) {
        setOwn("length", Value(), kDontEnum | kDontDelete);
    }
    std::string_view className() const override { return "Array"; }
    bool getSpecial(Interpreter &, std::string_view name, Value &out) override;
    bool setSpecial(Interpreter &, std::string_view name, const Value &v) override;
    bool hasSpecial(std::string_view name) const override;
    void specialKeys(std::vector<std::string> &out) const override;
    bool removeSpecial(std::string_view name) override;
    void markChildren(Heap &heap) override;

    // No array grows past this many elements (index writes and `length =` beyond it are ignored;
    // natives that would grow past it stop the movie's scripts).
    static constexpr std::size_t kMaxLength = std::size_t(1) << 24;
    std::vector<Value> elements;
    // Whether `length` reads as the element count (no other length was set since they changed).
    bool lengthIsCount() const { return !m_lengthValue || m_lengthSize != elements.size(); }

private:
    // `length` set to a value other than the elements' count: it reads back while the array
    // stays that size.
    std::unique_ptr<Value> m_lengthValue;
    std::size_t m_lengthSize = 0;
};

// Number, String, Boolean and Date objects.
class PrimitiveObject : public Object {
public:
    PrimitiveObject(Object *proto, Value v, std::string_view cls)
        : Object(proto), value(std::move(v)), m_cls(cls) {}
    std::string_view className() const override { return m_cls; }
    bool primitive(Value &out) const override {
        out = value;
        return true;
    }
    Value value;

private:
    std::string_view m_cls;
};

class Heap {
public:
    explicit Heap(bool caseSensitive) : m_caseSensitive(caseSensitive) {}
    ~Heap();
    Heap(const Heap &) = delete;
    Heap &operator=(const Heap &) = delete;

    template <class T, class... A> T *make(A &&...args) {
        T *p = new T(std::forward<A>(args)...);
        adopt(p);
        return p;
    }
    // Takes ownership of an object created elsewhere (display objects).
    void adopt(Object *o);
    bool caseSensitive() const { return m_caseSensitive; }
    std::size_t count() const { return m_objects.size(); }
    NameTable &names() { return m_names; }

    void mark(Object *o) {
        if (o && !o->m_marked) {
            o->m_marked = true;
            m_gray.push_back(o);
        }
    }
    void mark(const Value &v) { mark(v.object()); }
    // Marks from the roots the callback marks, then frees everything unmarked.
    void collect(const std::function<void(Heap &)> &markRoots);

private:
    NameTable m_names; // outlives the objects, which refer to it
    std::vector<Object *> m_objects;
    std::vector<Object *> m_gray;
    bool m_caseSensitive;
};

} // namespace swf::avm1
