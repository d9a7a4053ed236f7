/*
 * Stores AVM1 object properties, interns their names in one table per heap, maps array element and
 * `length` names onto a dense vector, and frees unreachable objects by mark and sweep. Each name
 * record points to its folded form, and an object's slot keys on the record itself or its folded
 * form, so once names are interned a lookup compares pointers instead of text. An object made
 * before Heap::adopt keeps records that belong to no table and is searched by text. adopt sets the
 * case rule and then interns those names. Objects with more than kScanSlots slots also keep
 * m_index from key to slot position. Heap::collect marks from caller-given roots through
 * markChildren and deletes every adopted object left unmarked.
 */
#include "swf/avm1/object.h"

#include "swf/avm1/interpreter.h"
#include "swf/avm1/names.h"
#include "swf/avm1/stage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

namespace swf::avm1 {

// Watches key on this text, not on name records: the folded text when names fold, else the name as
// given.
std::string Object::key(std::string_view name) const {
    return m_caseSensitive ? std::string(name) : foldCase(name);
}

// The size test rejects most names before any text comparison.
bool Object::isProtoName(std::string_view name) const {
    return name.size() == 9 && (m_caseSensitive ? name == "__proto__" : iequals(name, "__proto__"));
}

// Flags are set only when the slot first appears, so flags a script gave an existing __proto__
// survive; a null prototype leaves the slot present, holding undefined.
void Object::setProto(Object *p) {
    m_proto = p;
    m_protoSlot.value = p ? Value(p) : Value();
    if (!m_hasProtoSlot)
        m_protoSlot.flags = kDontEnum | kDontDelete;
    m_hasProtoSlot = true;
}

// Runs when a record's count reaches zero. The folded pointer is read before the delete, and the
// reference that intern took on the folded record is released only after it, which may free that
// record in turn.
void destroyName(Name *n) noexcept {
    if (n->table)
        n->table->erase(n);
    Name *folded = n->folded != n ? n->folded : nullptr;
    delete n;
    if (folded && --folded->refs == 0)
        destroyName(folded);
}

// Records still referenced elsewhere lose their table pointer, so a later destroyName does not
// erase them from freed storage.
NameTable::~NameTable() {
    for (const Entry &e : m_slots)
        if (e.name)
            e.name->table = nullptr;
}

// Linear probing from the home slot. An empty entry ends the search because erase leaves no
// tombstones, and insert keeps the table at most three quarters full, so an empty entry always
// exists. The stored hash is compared before the text.
Name *NameTable::find(std::string_view text, std::uint32_t hash) const {
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = home(hash);; i = (i + 1) & mask) {
        const Entry &e = m_slots[i];
        if (!e.name)
            return nullptr;
        if (e.hash == hash && e.name->text == text)
            return e.name;
    }
}

Name *NameTable::find(std::string_view text) const {
    return find(text, hashOf(text));
}

void NameTable::resize(int bits) {
    std::vector<Entry> old = std::move(m_slots);
    m_slots.assign(std::size_t(1) << bits, Entry{});
    // home() reads m_bits, so it must hold the new size before any record is placed again.
    m_bits = bits;
    const std::size_t mask = m_slots.size() - 1;
    for (const Entry &e : old)
        if (e.name) {
            std::size_t i = home(e.hash);
            while (m_slots[i].name)
                i = (i + 1) & mask;
            m_slots[i] = e;
        }
}

// Growth check, for example with 64 slots and 48 names: (48 + 1) * 4 = 196 > 192, so the 49th
// insert doubles to 128 slots. The first insert into an empty table makes 64 slots.
void NameTable::insert(Name *n) {
    if ((m_count + 1) * 4 > m_slots.size() * 3)
        resize(m_bits ? m_bits + 1 : 6);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = home(n->hash);
    while (m_slots[i].name)
        i = (i + 1) & mask;
    m_slots[i] = Entry{n, n->hash};
    ++m_count;
}

// Backward-shift deletion. A record not found leaves the table unchanged.
void NameTable::erase(Name *n) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = home(n->hash);
    while (m_slots[i].name != n) {
        if (!m_slots[i].name)
            return;
        i = (i + 1) & mask;
    }
    // Records after the hole that could live in it move back into it.
    for (std::size_t j = (i + 1) & mask; m_slots[j].name; j = (j + 1) & mask) {
        const std::size_t k = home(m_slots[j].hash);
        // k outside the cyclic range (i, j]: the record at j may move to i.
        const bool between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        // Example: hole i=3, record at j=5 with home k=4 lies in (3,5] and stays, since moving it
        // before its home would hide it from probes. With k=2 it moves to 3 and the hole moves to
        // 5.
        if (!between) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = Entry{};
    --m_count;
    // A table left mostly empty by names gone shrinks (it never goes below its first size).
    if (m_bits > 6 && m_count * 8 < m_slots.size()) {
        // erase runs from the noexcept destroyName, so a failed shrink must not throw. Example: 15
        // names in 128 slots gives 120 < 128, which shrinks the table to 64 slots.
        try {
            resize(m_bits - 1);
        } catch (const std::bad_alloc &) {
            // the table stays as large as it was
        }
    }
}

// The count starts at zero: the caller takes the reference, through NameRef or by raising refs. If
// insert throws while growing the table, the record is not in the table and is deleted here.
Name *NameTable::add(std::string_view text, std::uint32_t hash) {
    Name *n = new Name;
    n->refs = 0;
    n->interned = true;
    n->text = std::string(text);
    n->hash = hash;
    n->plain = text.find_first_of("/:.") == std::string_view::npos;
    n->table = this;
    n->folded = n;
    try {
        insert(n);
    } catch (...) {
        delete n;
        throw;
    }
    return n;
}

// An existing record is returned with one more reference. For a new one, the local ref holds it
// while the folded record is found or added, so a throw frees it. Example: "Foo" gets a folded
// record "foo", shared if one exists, whose count rises by one.
NameRef NameTable::intern(std::string_view text) {
    const std::uint32_t hash = hashOf(text);
    if (Name *n = find(text, hash))
        return NameRef(n);
    NameRef ref(add(text, hash));
    // Text without capitals or letters beyond ASCII is its own folded form.
    bool folds = false;
    for (unsigned char c : text)
        if ((c >= 'A' && c <= 'Z') || c >= 0x80) {
            folds = true;
            break;
        }
    if (!folds)
        return ref;
    std::string folded = foldCase(text);
    // Folding can leave non-ASCII text unchanged; the record then stays its own folded form.
    if (folded != text) {
        Name *f = find(folded);
        if (!f)
            f = add(folded, hashOf(folded));
        ++f->refs; // kept by the name it folds
        ref->folded = f;
    }
    return ref;
}

// ASCII names are folded on the stack; others take the full case rule.
const Name *Object::keyOf(const PropName &name) const {
    // A record of this table resolves with no hashing. Otherwise the text is looked up exactly or
    // folded. ASCII text of at most 64 bytes is folded in a stack buffer, and the first byte at or
    // above 0x80 sends the text to foldCase. A null result means no slot can match, because every
    // slot key is a record of this table.
    if (name.name && name.name->table == m_names)
        return keyOf(name.name);
    if (m_caseSensitive)
        return m_names->find(name.text);
    char buf[64];
    const std::string_view t = name.text;
    if (t.size() <= sizeof buf) {
        bool ascii = true;
        for (std::size_t i = 0; ascii && i < t.size(); ++i) {
            char c = t[i];
            if (static_cast<unsigned char>(c) >= 0x80)
                ascii = false;
            buf[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        }
        if (ascii)
            return m_names->find(std::string_view(buf, t.size()));
    }
    return m_names->find(foldCase(t));
}

// Returns the slot position or -1. m_index is empty while the object has at most kScanSlots slots.
std::int64_t Object::slotOf(const PropName &name) const {
    if (!m_names) {
        // Not yet in a heap: the names are compared as text.
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_caseSensitive ? m_slots[i].name.text() == name.text
                                : namesEqual(m_slots[i].name.text(), name.text))
                return static_cast<std::int64_t>(i);
        return -1;
    }
    const Name *k = keyOf(name);
    if (!k)
        return -1;
    if (m_index.empty()) {
        // Most objects hold a handful of names: a scan over their records costs less than an index.
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].key == k)
                return static_cast<std::int64_t>(i);
        return -1;
    }
    auto it = m_index.find(k);
    return it == m_index.end() ? -1 : static_cast<std::int64_t>(it->second);
}

// __proto__ never sits in m_slots; it is answered from the separate slot first.
Property *Object::findOwn(const PropName &name) {
    if (isProtoName(name))
        return m_hasProtoSlot ? &m_protoSlot : nullptr;
    std::int64_t i = slotOf(name);
    return i < 0 ? nullptr : &m_slots[static_cast<std::size_t>(i)].prop;
}

const Property *Object::findOwn(const PropName &name) const {
    if (isProtoName(name))
        return m_hasProtoSlot ? &m_protoSlot : nullptr;
    std::int64_t i = slotOf(name);
    return i < 0 ? nullptr : &m_slots[static_cast<std::size_t>(i)].prop;
}

Property &Object::setOwn(const PropName &name, Value v, std::uint16_t flags) {
    // As in setProto, flags apply only when the slot is created, and m_proto is kept in step with
    // the stored value.
    if (isProtoName(name)) {
        if (!m_hasProtoSlot)
            m_protoSlot.flags = flags;
        m_hasProtoSlot = true;
        m_proto = v.object();
        m_protoSlot.value = std::move(v);
        return m_protoSlot;
    }
    // A name given as text is interned first: the lookup then compares records, and a new slot
    // takes the record.
    NameRef n;
    // `named` carries the interned record for the lookup, and `n` holds a reference so a new slot
    // can take that record.
    PropName named = name;
    if (m_names && !(name.name && name.name->table == m_names)) {
        n = m_names->intern(name.text);
        named.name = n.get();
    }
    std::int64_t i = slotOf(named);
    // Overwriting an existing slot changes its value only; its flags are kept.
    if (i >= 0) {
        Property &p = m_slots[static_cast<std::size_t>(i)].prop;
        p.value = std::move(v);
        return p;
    }
    // The name was already a record of this table, so no intern ran; the new slot takes its own
    // reference to it.
    if (m_names && !n) {
        n = NameRef(const_cast<Name *>(name.name)); // the name's record is of this table
    } else if (!m_names) {
        // Before the object is adopted its names are in no table (adopt interns them).
        Name *fresh = new Name;
        fresh->refs = 0;
        fresh->interned = true;
        fresh->text = std::string(name.text);
        n = NameRef(fresh);
    }
    // Before adoption the key stays null; internNames fills it in.
    const Name *k = m_names ? keyOf(n.get()) : nullptr;
    m_slots.push_back(Slot{std::move(n), k, Property{std::move(v), nullptr, nullptr, flags}});
    // The index is extended once it exists, and built when the ninth slot of an adopted object
    // arrives.
    if (!m_index.empty())
        m_index.emplace(k, static_cast<std::uint32_t>(m_slots.size() - 1));
    else if (m_names && m_slots.size() > kScanSlots)
        rebuildIndex();
    return m_slots.back().prop;
}

// A DontDelete property is not removed and false is returned, for __proto__ as for any slot.
bool Object::removeOwn(const PropName &name) {
    if (isProtoName(name)) {
        if (!m_hasProtoSlot || (m_protoSlot.flags & kDontDelete))
            return false;
        m_hasProtoSlot = false;
        m_proto = nullptr;
        m_protoSlot = Property{};
        return true;
    }
    std::int64_t i = slotOf(name);
    if (i < 0)
        return false;
    if (m_slots[static_cast<std::size_t>(i)].prop.flags & kDontDelete)
        return false;
    // Erasing shifts later slots down, which keeps creation order but invalidates indexed
    // positions, so the index is rebuilt or dropped.
    m_slots.erase(m_slots.begin() + i);
    if (m_names && m_slots.size() > kScanSlots)
        rebuildIndex();
    else
        m_index.clear();
    return true;
}

// m_names and the case rule stay, so later setOwn calls still intern their names.
void Object::clearOwn() {
    m_slots.clear();
    m_index.clear();
    m_watches.reset();
    m_proto = nullptr;
    m_protoSlot = Property{};
    m_hasProtoSlot = false;
    nativeTag = 0;
}

void Object::rebuildIndex() {
    m_index.clear();
    for (std::uint32_t i = 0; i < m_slots.size(); ++i)
        m_index.emplace(m_slots[i].key, i);
}

// Called by adopt after the case rule is set, since keyOf(Name*) chooses between the record and
// its folded form by it. Replacing a slot's record releases the old one.
void Object::internNames(NameTable &table) {
    m_names = &table;
    for (Slot &s : m_slots) {
        if (s.name->table != &table)
            s.name = table.intern(s.name.text());
        s.key = keyOf(s.name.get());
    }
    m_index.clear();
    if (m_slots.size() > kScanSlots)
        rebuildIndex();
}

// Appends to `out` without clearing it: __proto__ first, when present and allowed, then slots in
// creation order. Version flags are not consulted.
void Object::ownKeys(std::vector<std::string> &out, bool enumerableOnly) const {
    if (m_hasProtoSlot && (!enumerableOnly || !(m_protoSlot.flags & kDontEnum)))
        out.push_back("__proto__");
    for (const Slot &s : m_slots)
        if (!enumerableOnly || !(s.prop.flags & kDontEnum))
            out.push_back(std::string(s.name.text()));
}

// At most 256 objects are visited, which bounds a prototype cycle. Version flags are ignored here.
Property *Object::findProperty(const PropName &name, Object **holder) {
    Object *o = this;
    for (int depth = 0; o && depth < 256; ++depth, o = o->m_proto) {
        if (Property *p = o->findOwn(name)) {
            if (holder)
                *holder = o;
            return p;
        }
    }
    return nullptr;
}

// A hidden property does not stop the walk; the search goes on up the visible chain. On a miss,
// depthOut is -1 when the chain ended, by a null or hidden link or a stage object, and equals
// `limit` when the limit ran out.
Property *Object::findVisible(const PropName &name, int version, Object **holder, int *depthOut, int limit) {
    Object *o = this;
    int depth = 0;
    for (; o && depth < limit; ++depth, o = o->visibleProto(version)) {
        // A clip is no prototype: the chain ends where one is linked in.
        if (depth > 0 && o->asStage()) {
            o = nullptr;
            break;
        }
        Property *p = o->findOwn(name);
        if (p && visibleIn(p->flags, version)) {
            if (holder)
                *holder = o;
            if (depthOut)
                *depthOut = depth;
            return p;
        }
    }
    if (depthOut)
        *depthOut = o ? depth : -1;
    return nullptr;
}

// Linear search comparing key texts.
Object::Watch *Object::findWatch(std::string_view name) {
    if (!m_watches)
        return nullptr;
    std::string k = key(name);
    for (Watch &w : *m_watches)
        if (w.key == k)
            return &w;
    return nullptr;
}

// Watching a name again replaces its callback and data and clears `deleted`; the `running` count
// is kept.
void Object::watch(std::string_view name, Object *callback, Value userData) {
    if (Watch *w = findWatch(name)) {
        w->callback = callback;
        w->userData = std::move(userData);
        w->deleted = false;
        return;
    }
    if (!m_watches)
        m_watches = std::make_unique<std::vector<Watch>>();
    m_watches->push_back(Watch{key(name), callback, std::move(userData)});
}

bool Object::unwatch(std::string_view name) {
    if (!m_watches)
        return false;
    std::string k = key(name);
    auto it = std::find_if(m_watches->begin(), m_watches->end(), [&](const Watch &w) { return w.key == k; });
    if (it == m_watches->end())
        return false;
    m_watches->erase(it);
    return true;
}

// Names are counted references and are not marked. The values of watches and of every slot,
// including getters and setters, are marked.
void Object::markChildren(Heap &heap) {
    heap.mark(m_proto);
    heap.mark(m_protoSlot.value);
    heap.mark(m_protoSlot.getter);
    heap.mark(m_protoSlot.setter);
    if (m_watches)
        for (Watch &w : *m_watches) {
            heap.mark(w.callback);
            heap.mark(w.userData);
        }
    for (Slot &s : m_slots) {
        heap.mark(s.prop.value);
        heap.mark(s.prop.getter);
        heap.mark(s.prop.setter);
    }
}

// Closures keep their captured scope objects, defining clip, outer `this` and constant-pool values
// alive.
void ScriptFunction::markChildren(Heap &heap) {
    FunctionObject::markChildren(heap);
    for (Object *o : scope)
        heap.mark(o);
    heap.mark(static_cast<Object *>(definingClip));
    heap.mark(outerThis);
    if (constants)
        for (const Value &v : *constants)
            heap.mark(v);
}

namespace {
// Accepts only canonical decimal: "0" but not "01", no sign or trailing text, and at most 9
// digits, so the largest index is 999,999,999.
bool arrayIndex(std::string_view name, std::size_t &index) {
    if (name.empty() || name.size() > 9)
        return false;
    if (name.size() > 1 && name[0] == '0')
        return false;
    std::size_t v = 0;
    auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
    if (ec != std::errc() || p != name.data() + name.size())
        return false;
    index = v;
    return true;
}
// "-N": a name the player takes as a negative element index.
bool negativeIndex(std::string_view name, double &index) {
    // "-0" fails through i == 0; "-05" fails through the leading-zero rule.
    std::size_t i;
    if (name.size() < 2 || name[0] != '-' || !arrayIndex(name.substr(1), i) || i == 0)
        return false;
    index = -static_cast<double>(i);
    return true;
}
// `length`, in any case where names fold (before SWF 7).
bool isLength(std::string_view name, bool caseSensitive) {
    // Every target letter is lowercase, so `| 0x20` lets only the case variants of each letter
    // match.
    if (name.size() != 6)
        return false;
    static constexpr char kLen[] = "length";
    if (caseSensitive)
        return name == kLen;
    for (int i = 0; i < 6; ++i)
        if ((name[i] | 0x20) != kLen[i])
            return false;
    return true;
}
} // namespace

// An index inside the vector reads its element, and a hole reads undefined. An index past the end
// returns false, so the object's ordinary properties answer. `length` reads the stored value only
// while the element count is still the one it was stored with.
bool ArrayObject::getSpecial(Interpreter &, std::string_view name, Value &out) {
    std::size_t i;
    if (arrayIndex(name, i)) {
        if (i < elements.size()) {
            out = elements[i].isHole() ? Value() : elements[i];
            return true;
        }
        return false;
    }
    if (isLength(name, caseSensitive())) {
        if (m_lengthValue && m_lengthSize == elements.size())
            out = *m_lengthValue;
        else
            out = Value(static_cast<double>(elements.size()));
        return true;
    }
    return false;
}

// Returning false leaves the write to an ordinary property, as for indexes at or past kMaxLength.
// Example: writing "5" to an empty array makes 6 elements, with holes at 0 to 4.
bool ArrayObject::setSpecial(Interpreter &vm, std::string_view name, const Value &v) {
    std::size_t i;
    if (arrayIndex(name, i)) {
        if (i >= ArrayObject::kMaxLength)
            return false;
        if (i >= elements.size())
            elements.resize(i + 1, Value::hole());
        elements[i] = v;
        return true;
    }
    double negative;
    if (negativeIndex(name, negative)) {
        // An element at or past a negative length makes the length one more than its index;
        // the element itself is an ordinary property.
        if (!lengthIsCount() && m_lengthValue->isNumber() && negative >= m_lengthValue->number()) {
            if (negative + 1 == static_cast<double>(elements.size()))
                m_lengthValue.reset();
            else
                *m_lengthValue = Value(negative + 1);
        }
        return false;
    }
    if (isLength(name, caseSensitive())) {
        // The array keeps the elements below the whole part of the length (none for a length
        // below one or no number); `length` reads back as it was given until the elements change.
        double n = vm.toNumber(v);
        if (n >= static_cast<double>(ArrayObject::kMaxLength))
            return true;
        std::size_t count = std::isnan(n) || n < 1 ? 0 : static_cast<std::size_t>(n);
        elements.resize(count, Value::hole());
        m_lengthValue.reset();
        if (!v.isNumber() || v.number() != static_cast<double>(count)) {
            m_lengthValue = std::make_unique<Value>(v);
            m_lengthSize = count;
        }
        return true;
    }
    return false;
}

// A hole or an index past the end is absent; `length` is always present.
bool ArrayObject::hasSpecial(std::string_view name) const {
    std::size_t i;
    if (arrayIndex(name, i))
        return i < elements.size() && !elements[i].isHole();
    return isLength(name, caseSensitive());
}

// Only elements that are not holes are listed, in ascending index order.
void ArrayObject::specialKeys(std::vector<std::string> &out) const {
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (!elements[i].isHole())
            out.push_back(std::to_string(i));
}

// Removal leaves a hole, so the element count and `length` are unchanged.
bool ArrayObject::removeSpecial(std::string_view name) {
    std::size_t i;
    if (arrayIndex(name, i) && i < elements.size()) {
        elements[i] = Value::hole();
        return true;
    }
    return false;
}

void ArrayObject::markChildren(Heap &heap) {
    Object::markChildren(heap);
    if (m_lengthValue)
        heap.mark(*m_lengthValue);
    for (const Value &v : elements)
        heap.mark(v);
}

// m_names is declared before m_objects, so it is destroyed after the objects delete here and their
// slot records are released into a live table.
Heap::~Heap() {
    for (Object *o : m_objects)
        delete o;
}

void Heap::adopt(Object *o) {
    // The case rule must be set before internNames computes the keys.
    o->m_caseSensitive = m_caseSensitive;
    o->internNames(m_names);
    m_objects.push_back(o);
}

// mark pushes each newly marked object onto m_gray, and markChildren may push more, so the loop
// runs until every reachable object is traced. The sweep compacts m_objects in place, keeping
// order, and clears the marks for the next collection.
void Heap::collect(const std::function<void(Heap &)> &markRoots) {
    m_gray.clear();
    markRoots(*this);
    while (!m_gray.empty()) {
        Object *o = m_gray.back();
        m_gray.pop_back();
        o->markChildren(*this);
    }
    std::size_t keep = 0;
    for (Object *o : m_objects) {
        if (o->m_marked) {
            o->m_marked = false;
            m_objects[keep++] = o;
        } else {
            delete o;
        }
    }
    m_objects.resize(keep);
}

} // namespace swf::avm1
