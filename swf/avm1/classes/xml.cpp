// XMLNode and XML: a tree of element and text nodes, the player's lenient parser and its
// serialisation. The tree members are accessors on XMLNode.prototype; the document members
// (status, ignoreWhite, ...) are accessors the first XML made puts on XML.prototype.
#include "swf/avm1/classes/members.h"

#include <cmath>

namespace swf::avm1 {

namespace {

// Only 1 and 3 are used here, but the XMLNode constructor stores any integer type, and every type
// other than element serialises as text.
enum NodeType { kElement = 1, kText = 3 };

// The player's parse results.
enum Status {
    kOk = 0,
    kCdataOpen = -2,
    kDeclOpen = -3,
    kDocTypeOpen = -4,
    kCommentOpen = -5,
    kMalformed = -6,
    // Returned only when a quoted attribute value has no closing quote.
    kAttributeOpen = -8,
    // Either the text ended with an element still open, or an end tag named an ancestor of the
    // open element.
    kUnclosed = -9,
    // The end tag names no element that is open.
    kUnopened = -10,
};

// A node keeps its tree state in C++ fields rather than in properties; the accessors on
// XMLNode.prototype read and write these fields.
class XmlNode : public Object {
public:
    using Object::Object;
    std::string_view className() const override { return "XMLNode"; }
    // Objects held only through these fields are reachable for the collector only through this
    // marking, so a new object or Value field must be marked here too.
    void markChildren(Heap &heap) override {
        Object::markChildren(heap);
        heap.mark(parent);
        for (XmlNode *c : children)
            heap.mark(c);
        heap.mark(attributes);
        heap.mark(childArray);
        heap.mark(name);
        heap.mark(value);
    }

    // A node with made false is turned away by asNode, so every method and accessor treats it as
    // not a node.
    bool made = true; // false when the constructor's arguments made no node
    int type = kElement;
    Value name = Value::null();  // elements
    Value value = Value::null(); // text
    XmlNode *parent = nullptr;
    std::vector<XmlNode *> children;
    // A cache for sibling(); a stale hint is checked against the parent's list before it is used.
    std::size_t indexHint = 0; // where the node last was among its parent's children
    // Made on first use by attributesOf, so a node without attributes serialises none.
    Object *attributes = nullptr;
    // Made on the first childNodes read; until then refreshChildArray does nothing.
    ArrayObject *childArray = nullptr;

    // Document members (XML objects).
    bool document = false;
    bool ignoreWhite = false;
    // The last parse's result, or any integer a script set through the status accessor.
    int status = 0;
    Value loaded;
    Value xmlDecl, docTypeDecl;
    Value contentType = Value("application/x-www-form-urlencoded");
};

XmlNode *asNode(const Value &v) {
    Object *o = v.object();
    XmlNode *n = o ? dynamic_cast<XmlNode *>(o) : nullptr;
    // Objects that are not XmlNodes, and nodes whose construction was refused, both give null.
    return n && n->made ? n : nullptr;
}

XmlNode *asDocument(const Value &v) {
    XmlNode *n = asNode(v);
    return n && n->document ? n : nullptr;
}

Object *nodeProto(Interpreter &vm) {
    // The global XMLNode's current prototype is read at each call; if a script made it something
    // other than an object, new nodes get Object's prototype.
    Value ctor = vm.getMember(Value(vm.global()), "XMLNode");
    Value p = vm.getMember(ctor, "prototype");
    return p.isObject() ? p.object() : vm.protos().object;
}

// An element with an id is a member of the document under that name up to SWF 7; from SWF 8 a
// member of the document's idMap, made when the document has none and passed over when it holds
// no object.
void setIdMember(Interpreter &vm, Object *doc, const std::string &id, Object *el) {
    Value target(doc);
    // For id "a" up to SWF 7 this sets doc.a to the element; from SWF 8 it sets doc.idMap.a. A
    // later element with the same id replaces the earlier one.
    if (vm.version() >= 8) {
        target = vm.getMember(Value(doc), "idMap");
        if (target.isUndefined()) {
            target = Value(vm.heap().make<Object>(nullptr)); // a bare object, without a prototype
            vm.setMember(Value(doc), "idMap", target);
        }
    }
    if (target.isObject())
        vm.setMember(target, id, Value(el));
}

XmlNode *newNode(Interpreter &vm, int type, const Value &v) {
    // A new node belongs to no parent; it gets its own hidden, permanent constructor member naming
    // the current global XMLNode.
    XmlNode *n = vm.heap().make<XmlNode>(nodeProto(vm));
    n->setOwn("constructor", vm.getMember(Value(vm.global()), "XMLNode"), kDontEnum | kDontDelete);
    n->type = type;
    if (type == kElement)
        n->name = v;
    else
        n->value = v;
    return n;
}

Object *attributesOf(Interpreter &vm, XmlNode *n) {
    if (!n->attributes)
        n->attributes = vm.newObject();
    return n->attributes;
}

// childNodes is one array per node, refilled whenever the children change.
void refreshChildArray(XmlNode *n) {
    if (!n->childArray)
        return;
    n->childArray->elements.clear();
    for (XmlNode *c : n->children)
        n->childArray->elements.push_back(Value(static_cast<Object *>(c)));
}

void detach(XmlNode *n) {
    XmlNode *p = n->parent;
    if (!p)
        return;
    // Every occurrence of the node is erased from the parent's list before the parent's childNodes
    // array is refilled.
    std::erase(p->children, n);
    n->parent = nullptr;
    refreshChildArray(p);
}

void insertChild(XmlNode *parent, XmlNode *child, std::size_t at) {
    // Detaching first means `at` counts in the list after removal: with children a, b, c,
    // inserting a at 2 gives b, c, a. An index past the end appends.
    detach(child);
    at = std::min(at, parent->children.size());
    parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(at), child);
    child->parent = parent;
    refreshChildArray(parent);
}

void clearChildren(XmlNode *n) {
    // The former children keep their own subtrees but no longer have a parent.
    for (XmlNode *c : n->children)
        c->parent = nullptr;
    n->children.clear();
    refreshChildArray(n);
}

// ---- serialisation

void escapeInto(std::string &out, std::string_view s) {
    // All five characters are escaped in text and attribute values alike: `a<"b"` becomes
    // `a&lt;&quot;b&quot;`.
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
}

void serialize(Interpreter &vm, XmlNode *n, std::string &out, int depth) {
    // Past depth 256, or when the run's budget or the string limit is reached, the node adds
    // nothing and the output so far is returned as it is.
    if (depth > 256 || !vm.charge(1) || !vm.allowString(out.size()))
        return;
    if (n->type != kElement) {
        if (!n->value.isNullish())
            escapeInto(out, vm.toString(n->value));
        return;
    }
    if (n->document) {
        // The document's declarations are written unescaped, before its own markup.
        if (!n->xmlDecl.isUndefined())
            out += vm.toString(n->xmlDecl);
        if (!n->docTypeDecl.isUndefined())
            out += vm.toString(n->docTypeDecl);
    }
    // An element with a null or undefined name, such as a document, writes only its children: a
    // document holding one empty element `a` gives `<a />`.
    const bool named = !n->name.isNullish();
    if (named) {
        out += '<';
        out += vm.toString(n->name);
        // Attribute names are written as they are; only their values are escaped.
        if (n->attributes) {
            std::vector<std::string> keys;
            n->attributes->ownKeys(keys, true);
            for (const std::string &k : keys) {
                out += ' ';
                out += k;
                out += "=\"";
                escapeInto(out, vm.toString(vm.getMember(Value(n->attributes), k)));
                out += '"';
            }
        }
        if (n->children.empty()) {
            out += " />";
            return;
        }
        out += '>';
    }
    // A child's conversion may run script that edits this list.
    const std::vector<XmlNode *> kids = n->children;
    for (XmlNode *c : kids)
        serialize(vm, c, out, depth + 1);
    if (named) {
        out += "</";
        out += vm.toString(n->name);
        out += '>';
    }
}

// ---- parsing

// A character reference, `&#` decimal digits `;` or `&#x` hex digits `;` (lower-case x only),
// names one code point from 1 to 0x10FFFF. Anything else is kept as written.
bool decodeCharReference(std::string_view s, std::size_t &i, std::string &out) {
    // `&#65;` and `&#x41;` both give "A" and move i past the ';'; `&#X41;` fails on the capital X
    // and is kept as written.
    std::size_t j = i + 2;
    if (s.substr(i, 2) != "&#")
        return false;
    const bool hex = j < s.size() && s[j] == 'x';
    if (hex)
        ++j;
    const std::size_t start = j;
    std::uint32_t cp = 0;
    for (; j < s.size() && s[j] != ';'; ++j) {
        const char c = s[j];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        // Stopping as soon as the value passes 0x10FFFF keeps a long run of digits from
        // overflowing cp.
        if (cp > 0x10FFFF)
            return false;
    }
    // No digits, no ';' before the end, or a value of zero: the reference stays as text.
    if (j == start || j >= s.size() || cp == 0)
        return false;
    out += codePointToUtf8(cp);
    i = j + 1;
    return true;
}

// Named entities are tried before numeric references, and unknown ones such as `&nbsp;` are copied
// as they are. One pass only, so `&amp;lt;` becomes `&lt;`, not `<`.
std::string decodeEntities(std::string_view s) {
    static constexpr struct {
        std::string_view name;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&')
            for (const auto &e : kEntities)
                if (s.substr(i, e.name.size()) == e.name) {
                    out += e.c;
                    i += e.name.size();
                    done = true;
                    break;
                }
        if (!done && s[i] == '&')
            done = decodeCharReference(s, i, out);
        if (!done)
            out += s[i++];
    }
    return out;
}

// Only these four ASCII characters count as white space, for tag syntax and for ignoreWhite.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool allSpace(std::string_view s) {
    for (char c : s)
        if (!isSpace(c))
            return false;
    return true;
}

// Holds a view into the text being parsed; current is the open element that receives new nodes,
// starting at the document.
struct Parser {
    Interpreter &vm;
    XmlNode *doc;
    std::string_view s;
    std::size_t pos = 0;
    XmlNode *current = nullptr;
    bool ignoreWhite = false; // as the parse began

    void addText(std::string_view raw) {
        // Text that is only white space is dropped only under ignoreWhite; other text keeps its
        // leading and trailing white space.
        if (raw.empty() || (ignoreWhite && allSpace(raw)))
            return;
        XmlNode *t = newNode(vm, kText, Value(decodeEntities(raw)));
        insertChild(current, t, current->children.size());
    }

    // `<name attr='v' ...>` or `.../>` from pos (just past '<').
    int startTag() {
        // The name runs up to white space, '>' or "/>", so `<a/>` names "a" while `<a/b>` names
        // "a/b".
        std::size_t i = pos;
        std::size_t nameStart = i;
        while (i < s.size() && !isSpace(s[i]) && s[i] != '>' &&
               !(s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>'))
            ++i;
        if (i >= s.size() || i == nameStart)
            return kMalformed;
        // The element is made here but joins the tree only once its tag closes, so a malformed tag
        // adds no element.
        XmlNode *el = newNode(vm, kElement, Value(std::string(s.substr(nameStart, i - nameStart))));
        for (;;) {
            while (i < s.size() && isSpace(s[i]))
                ++i;
            if (i >= s.size())
                return kMalformed;
            if (s[i] == '>' || s[i] == '/') {
                bool empty = s[i] == '/';
                if (empty && (i + 1 >= s.size() || s[i + 1] != '>'))
                    return kMalformed;
                pos = i + (empty ? 2 : 1);
                insertChild(current, el, current->children.size());
                // An element with an id is a member of the document under that name.
                if (el->attributes)
                    if (const Property *id = el->attributes->findOwn("id"))
                        setIdMember(vm, doc, vm.toString(id->value), el);
                // An element that closes itself never becomes current, so the next nodes stay in
                // its parent.
                if (!empty)
                    current = el;
                return kOk;
            }
            std::size_t an = i;
            while (i < s.size() && !isSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/')
                ++i;
            if (i == an)
                return kMalformed;
            // Attribute names are entity-decoded like values.
            std::string attr = decodeEntities(s.substr(an, i - an));
            while (i < s.size() && isSpace(s[i]))
                ++i;
            if (i >= s.size() || s[i] != '=')
                return kMalformed;
            ++i;
            while (i < s.size() && isSpace(s[i]))
                ++i;
            if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
                return kMalformed;
            char q = s[i++];
            // The value ends at the next matching quote, so the other quote character may appear
            // inside it.
            std::size_t vend = s.find(q, i);
            if (vend == std::string_view::npos)
                return kAttributeOpen;
            Object *attrs = attributesOf(vm, el);
            // Of two attributes with the same name the first is kept: `a="1" a="2"` keeps "1".
            if (!attrs->findOwn(attr))
                attrs->setOwn(attr, Value(decodeEntities(s.substr(i, vend - i))));
            i = vend + 1;
        }
    }

    int endTag() {
        std::size_t i = pos; // past "</"
        std::size_t nameStart = i;
        // The name stops at white space, '>' or '/'; anything after it up to '>' is ignored, so
        // `</a x>` closes a.
        while (i < s.size() && !isSpace(s[i]) && s[i] != '>' && s[i] != '/')
            ++i;
        std::size_t close = s.find('>', i);
        if (i == nameStart || close == std::string_view::npos)
            return kMalformed;
        std::string_view name = s.substr(nameStart, i - nameStart);
        auto named = [&](XmlNode *n) { return n->name.isString() && n->name.string() == name; };
        // Only the open element can be closed: in `<a><b></a>`, a is an ancestor of the open b, so
        // parsing stops with kUnclosed and the tree built so far.
        if (current != doc && named(current)) {
            current = current->parent ? current->parent : doc;
            pos = close + 1;
            return kOk;
        }
        for (XmlNode *p = current; p && p != doc; p = p->parent)
            if (named(p))
                return kUnclosed;
        return kUnopened;
    }

    int run() {
        current = doc;
        while (pos < s.size()) {
            // When the run's budget is used up the parse ends early, reporting kOk with the tree
            // built so far.
            if (!vm.charge(1))
                return kOk;
            std::size_t lt = s.find('<', pos);
            addText(s.substr(pos, lt == std::string_view::npos ? std::string_view::npos : lt - pos));
            if (lt == std::string_view::npos)
                break;
            pos = lt;
            std::string_view rest = s.substr(pos);
            int r = kOk;
            if (rest.starts_with("<?")) {
                std::size_t e = s.find("?>", pos + 2);
                if (e == std::string_view::npos)
                    return kDeclOpen;
                // Only the first declaration of each kind is kept; later ones are skipped, as
                // comments always are.
                if (doc->xmlDecl.isUndefined())
                    doc->xmlDecl = Value(std::string(s.substr(pos, e + 2 - pos)));
                pos = e + 2;
            } else if (rest.starts_with("<!--")) {
                std::size_t e = s.find("-->", pos + 4);
                if (e == std::string_view::npos)
                    return kCommentOpen;
                pos = e + 3;
            } else if (rest.starts_with("<![CDATA[")) {
                std::size_t e = s.find("]]>", pos + 9);
                if (e == std::string_view::npos)
                    return kCdataOpen;
                // CDATA text is kept raw: not entity-decoded and not dropped under ignoreWhite.
                XmlNode *t = newNode(vm, kText, Value(std::string(s.substr(pos + 9, e - pos - 9))));
                insertChild(current, t, current->children.size());
                pos = e + 3;
            } else if (rest.starts_with("<!")) {
                // Any other `<!` construct runs to the first '>', so a declaration holding '>'
                // ends there.
                std::size_t e = s.find('>', pos + 2);
                if (e == std::string_view::npos)
                    return kDocTypeOpen;
                if (doc->docTypeDecl.isUndefined())
                    doc->docTypeDecl = Value(std::string(s.substr(pos, e + 1 - pos)));
                pos = e + 1;
            } else if (rest.starts_with("</")) {
                pos += 2;
                r = endTag();
            } else {
                pos += 1;
                r = startTag();
            }
            if (r != kOk)
                return r;
        }
        return current != doc ? kUnclosed : kOk;
    }
};

void parseInto(Interpreter &vm, XmlNode *doc, const std::string &text) {
    // The old tree and declarations go before parsing, so a failed parse leaves a partial new
    // tree, not the old one.
    clearChildren(doc);
    doc->xmlDecl = Value();
    doc->docTypeDecl = Value();
    Parser p{vm, doc, text};
    // ignoreWhite is read through the member lookup once, as it stands when the parse starts.
    p.ignoreWhite = vm.toBoolean(vm.getMember(Value(doc), "ignoreWhite"));
    doc->status = p.run();
}

// ---- XMLNode

Value nodeConstruct(Interpreter &vm, const Value &t, Args a) {
    XmlNode *n = asNode(t);
    if (!n)
        return Value();
    // Both the type and the value are needed.
    if (a.size() < 2 || a[0].isUndefined() || a[1].isUndefined()) {
        n->made = false;
        return Value();
    }
    // Any integer is kept as the type; the value is kept as its string form, as the name for type
    // 1 and as the value otherwise.
    n->type = vm.toInt32(a[0]);
    Value v = Value(vm.toString(a[1]));
    if (n->type == kElement)
        n->name = v;
    else
        n->value = v;
    return Value();
}

Object *nodeAllocate(Interpreter &vm) {
    return vm.heap().make<XmlNode>(vm.protos().object);
}

Value nodeOrNull(XmlNode *n) {
    // Missing links read as null, not undefined.
    return n ? Value(static_cast<Object *>(n)) : Value::null();
}

// Walking the siblings one by one finds each node where the last step left it.
XmlNode *sibling(XmlNode *n, int dir) {
    // With children a, b, c, b.nextSibling finds b at its hint 1, returns c and sets c's hint to
    // 2, so the next step needs no search; a stale hint costs one linear search.
    if (!n->parent)
        return nullptr;
    auto &k = n->parent->children;
    if (n->indexHint >= k.size() || k[n->indexHint] != n) {
        auto it = std::find(k.begin(), k.end(), n);
        if (it == k.end())
            return nullptr;
        n->indexHint = static_cast<std::size_t>(it - k.begin());
    }
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(n->indexHint) + dir;
    if (i >= 0 && i < static_cast<std::ptrdiff_t>(k.size()))
        k[static_cast<std::size_t>(i)]->indexHint = static_cast<std::size_t>(i);
    return i >= 0 && i < static_cast<std::ptrdiff_t>(k.size()) ? k[static_cast<std::size_t>(i)] : nullptr;
}

std::string_view nameOf(const XmlNode *n) {
    return n->name.isString() ? std::string_view(n->name.string()) : std::string_view();
}

// Prefix and local name split at the first colon; a colon that ends the name splits nothing.
std::size_t prefixEnd(std::string_view name) {
    // "x:y" has prefix "x" and local name "y"; "x:" has no prefix and local name "x:"; ":y" has an
    // empty prefix and local name "y".
    std::size_t c = name.find(':');
    return c == std::string_view::npos || c + 1 == name.size() ? std::string_view::npos : c;
}
std::string_view prefixOf(std::string_view name) {
    std::size_t c = prefixEnd(name);
    return c == std::string_view::npos ? std::string_view() : name.substr(0, c);
}
std::string_view localOf(std::string_view name) {
    std::size_t c = prefixEnd(name);
    return c == std::string_view::npos ? name : name.substr(c + 1);
}

// The namespace an xmlns attribute of the node or its ancestors binds to `prefix`.
Value namespaceFor(Interpreter &, XmlNode *n, std::string_view prefix) {
    // The nearest node that binds the prefix wins: `xmlns` for no prefix, `xmlns:p` for p. The
    // walk is capped at 100000 steps and gives null when nothing binds it.
    std::string attr = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    int guard = 0;
    for (XmlNode *p = n; p && guard < 100000; p = p->parent, ++guard)
        if (p->attributes)
            if (Property *pr = p->attributes->findOwn(attr))
                return pr->value;
    return Value::null();
}

// Each getter gives undefined when `this` is not a made node.
#define NODE_GETTER(fname, expr)                                                                             \
    Value fname(Interpreter &vm, const Value &t, Args) {                                                     \
        (void)vm;                                                                                            \
        XmlNode *n = asNode(t);                                                                              \
        if (!n)                                                                                              \
            return Value();                                                                                  \
        return expr;                                                                                         \
    }

NODE_GETTER(getNodeType, Value(n->type))
NODE_GETTER(getNodeName, n->name)
NODE_GETTER(getNodeValue, n->value)
NODE_GETTER(getParent, nodeOrNull(n->parent))
NODE_GETTER(getFirst, nodeOrNull(n->children.empty() ? nullptr : n->children.front()))
NODE_GETTER(getLast, nodeOrNull(n->children.empty() ? nullptr : n->children.back()))
NODE_GETTER(getNext, nodeOrNull(sibling(n, 1)))
NODE_GETTER(getPrevious, nodeOrNull(sibling(n, -1)))
NODE_GETTER(getAttributes, Value(attributesOf(vm, n)))
NODE_GETTER(getPrefix, n->name.isString() ? Value(std::string(prefixOf(nameOf(n)))) : Value::null())
NODE_GETTER(getLocalName, n->name.isString() ? Value(std::string(localOf(nameOf(n)))) : Value::null())
// A prefix no xmlns attribute binds has the empty namespace.
Value namespaceURIOf(Interpreter &vm, XmlNode *n) {
    // Nodes without a string name, such as text nodes, have no namespace at all.
    if (!n->name.isString())
        return Value::null();
    Value ns = namespaceFor(vm, n, prefixOf(nameOf(n)));
    return ns.isNull() ? Value("") : ns;
}
NODE_GETTER(getNamespaceURI, namespaceURIOf(vm, n))

Value getChildNodes(Interpreter &vm, const Value &t, Args) {
    XmlNode *n = asNode(t);
    if (!n)
        return Value();
    // The same array is returned from then on and refilled when the tree changes, so a script
    // holding it sees the changes; editing the array does not change the tree.
    if (!n->childArray) {
        n->childArray = vm.newArray();
        refreshChildArray(n);
    }
    return Value(static_cast<Object *>(n->childArray));
}

Value setNodeName(Interpreter &vm, const Value &t, Args a) {
    // Undefined changes nothing; anything else is kept as its string form.
    if (XmlNode *n = asNode(t); n && !arg(a, 0).isUndefined())
        n->name = Value(vm.toString(a[0]));
    return Value();
}

Value setNodeValue(Interpreter &vm, const Value &t, Args a) {
    if (XmlNode *n = asNode(t); n && !arg(a, 0).isUndefined())
        n->value = Value(vm.toString(a[0]));
    return Value();
}

Value appendChild(Interpreter &, const Value &t, Args a) {
    XmlNode *n = asNode(t);
    XmlNode *c = asNode(arg(a, 0));
    // A child of this node stays where it is; any other node moves here, even an ancestor.
    if (n && c && c->parent != n)
        insertChild(n, c, n->children.size());
    return Value();
}

Value insertBefore(Interpreter &, const Value &t, Args a) {
    XmlNode *n = asNode(t);
    XmlNode *c = asNode(arg(a, 0));
    XmlNode *ref = asNode(arg(a, 1));
    // As with appendChild, a child of this node stays where it is.
    if (!n || !c || !ref || ref->parent != n || c->parent == n)
        return Value();
    // Detaching first makes the index of ref count in the list after c has left it.
    detach(c);
    auto it = std::find(n->children.begin(), n->children.end(), ref);
    insertChild(n, c, static_cast<std::size_t>(it - n->children.begin()));
    return Value();
}

Value removeNode(Interpreter &, const Value &t, Args) {
    if (XmlNode *n = asNode(t))
        detach(n);
    return Value();
}

XmlNode *cloneTree(Interpreter &vm, XmlNode *n, bool deep, int depth) {
    // The copy takes the source's prototype and its attributes with their flags; childNodes and
    // the sibling hint start fresh.
    XmlNode *c = vm.heap().make<XmlNode>(n->proto());
    c->setOwn("constructor", vm.getMember(Value(vm.global()), "XMLNode"), kDontEnum | kDontDelete);
    c->type = n->type;
    c->name = n->name;
    c->value = n->value;
    if (n->attributes) {
        std::vector<std::string> keys;
        n->attributes->ownKeys(keys, false);
        Object *attrs = attributesOf(vm, c);
        for (const std::string &k : keys)
            if (const Property *p = n->attributes->findOwn(k))
                attrs->setOwn(k, p->value, p->flags);
    }
    // A shallow copy has no children; a deep copy stops adding children past depth 256, or at any
    // node whose child count the budget cannot pay for.
    if (deep && depth < 256 && vm.charge(n->children.size()))
        for (XmlNode *k : n->children) {
            XmlNode *kc = cloneTree(vm, k, true, depth + 1);
            kc->parent = c;
            c->children.push_back(kc);
        }
    return c;
}

Value cloneNode(Interpreter &vm, const Value &t, Args a) {
    XmlNode *n = asNode(t);
    if (!n)
        return Value();
    // Without an argument the copy is shallow.
    return Value(static_cast<Object *>(cloneTree(vm, n, vm.toBoolean(arg(a, 0)), 0)));
}

Value hasChildNodes(Interpreter &, const Value &t, Args) {
    XmlNode *n = asNode(t);
    if (!n)
        return Value();
    return Value(!n->children.empty());
}

Value nodeToString(Interpreter &vm, const Value &t, Args) {
    XmlNode *n = asNode(t);
    if (!n)
        return t; // no text: a conversion shows the type name
    std::string out;
    serialize(vm, n, out, 0);
    return Value(out);
}

Value getNamespaceForPrefix(Interpreter &vm, const Value &t, Args a) {
    XmlNode *n = asNode(t);
    if (!n)
        return Value();
    // A node asked with no prefix gives null; a `this` that is not a node gives undefined.
    if (a.empty())
        return Value::null();
    return namespaceFor(vm, n, vm.toString(a[0]));
}

Value getPrefixForNamespace(Interpreter &vm, const Value &t, Args a) {
    XmlNode *n = asNode(t);
    if (!n || a.empty())
        return Value();
    std::string uri = vm.toString(a[0]);
    int guard = 0;
    // Nearest node first, the first attribute whose value equals the URI decides: `xmlns` gives
    // "", `xmlns:p` gives "p". Other attributes with that value are passed over.
    for (XmlNode *p = n; p && guard < 100000; p = p->parent, ++guard) {
        if (!p->attributes)
            continue;
        std::vector<std::string> keys;
        p->attributes->ownKeys(keys, false);
        for (const std::string &k : keys) {
            const Property *pr = p->attributes->findOwn(k);
            if (!pr || vm.toString(pr->value) != uri)
                continue;
            if (k == "xmlns")
                return Value("");
            if (k.starts_with("xmlns:"))
                return Value(k.substr(6));
        }
    }
    return Value::null();
}

constexpr Member kNodePrototype[] = {
    method("cloneNode", cloneNode, 0),
    method("removeNode", removeNode, 0),
    method("insertBefore", insertBefore, 0),
    method("appendChild", appendChild, 0),
    method("hasChildNodes", hasChildNodes, 0),
    method("toString", nodeToString, 0),
    method("getNamespaceForPrefix", getNamespaceForPrefix, 0),
    method("getPrefixForNamespace", getPrefixForNamespace, 0),
};

// Read-only tree members take an assignment and change nothing.
Value ignoreSet(Interpreter &, const Value &, Args) {
    return Value();
}

constexpr Member kNodeAccessors[] = {
    accessor("nodeType", getNodeType, ignoreSet, 0),
    accessor("nodeValue", getNodeValue, setNodeValue, 0),
    accessor("nodeName", getNodeName, setNodeName, 0),
    accessor("attributes", getAttributes, ignoreSet, 0),
    accessor("childNodes", getChildNodes, ignoreSet, 0),
    accessor("firstChild", getFirst, ignoreSet, 0),
    accessor("lastChild", getLast, ignoreSet, 0),
    accessor("parentNode", getParent, ignoreSet, 0),
    accessor("previousSibling", getPrevious, ignoreSet, 0),
    accessor("nextSibling", getNext, ignoreSet, 0),
    accessor("prefix", getPrefix, ignoreSet, 0),
    accessor("localName", getLocalName, ignoreSet, 0),
    accessor("namespaceURI", getNamespaceURI, ignoreSet, 0),
};

// ---- XML

#define DOC_GETTER(fname, expr)                                                                              \
    Value fname(Interpreter &, const Value &t, Args) {                                                       \
        XmlNode *n = asDocument(t);                                                                          \
        if (!n)                                                                                              \
            return Value();                                                                                  \
        return expr;                                                                                         \
    }

// Each document getter gives undefined unless `this` is a made node that XML's constructor marked
// as a document.
DOC_GETTER(getIgnoreWhite, Value(n->ignoreWhite))
DOC_GETTER(getStatus, Value(n->status))
DOC_GETTER(getLoaded, n->loaded)
DOC_GETTER(getXmlDecl, n->xmlDecl)
DOC_GETTER(getDocTypeDecl, n->docTypeDecl)
DOC_GETTER(getContentType, n->contentType)

// The setters take the value's string form first, whatever they keep; undefined changes nothing.
XmlNode *docForSet(Interpreter &vm, const Value &t, Args a, std::string *text = nullptr) {
    XmlNode *n = asDocument(t);
    if (!n || arg(a, 0).isUndefined())
        return nullptr;
    std::string s = vm.toString(a[0]);
    if (text)
        *text = std::move(s);
    return n;
}

Value setIgnoreWhite(Interpreter &vm, const Value &t, Args a) {
    // The string conversion in docForSet runs first, then the original value is taken as a
    // boolean.
    if (XmlNode *n = docForSet(vm, t, a))
        n->ignoreWhite = vm.toBoolean(a[0]);
    return Value();
}
Value setStatus(Interpreter &vm, const Value &t, Args a) {
    if (XmlNode *n = docForSet(vm, t, a))
        n->status = vm.toInt32(a[0]);
    return Value();
}
Value setLoaded(Interpreter &vm, const Value &t, Args a) {
    if (XmlNode *n = docForSet(vm, t, a))
        n->loaded = Value(vm.toBoolean(a[0]));
    return Value();
}
// Null stays null; anything else is kept as its string form, so xmlDecl = 5 stores "5".
Value textOrNull(const Value &v, std::string s) {
    return v.isNull() ? Value::null() : Value(std::move(s));
}
Value setXmlDecl(Interpreter &vm, const Value &t, Args a) {
    std::string s;
    if (XmlNode *n = docForSet(vm, t, a, &s))
        n->xmlDecl = textOrNull(a[0], s);
    return Value();
}
Value setDocTypeDecl(Interpreter &vm, const Value &t, Args a) {
    std::string s;
    if (XmlNode *n = docForSet(vm, t, a, &s))
        n->docTypeDecl = textOrNull(a[0], s);
    return Value();
}
Value setContentType(Interpreter &vm, const Value &t, Args a) {
    std::string s;
    if (XmlNode *n = docForSet(vm, t, a, &s))
        n->contentType = textOrNull(a[0], s);
    return Value();
}

constexpr Member kDocAccessors[] = {
    accessor("docTypeDecl", getDocTypeDecl, setDocTypeDecl, 0),
    accessor("ignoreWhite", getIgnoreWhite, setIgnoreWhite, 0),
    accessor("contentType", getContentType, setContentType, 0),
    accessor("loaded", getLoaded, setLoaded, 0),
    accessor("status", getStatus, setStatus, 0),
    accessor("xmlDecl", getXmlDecl, setXmlDecl, 0),
};

Value xmlConstruct(Interpreter &vm, const Value &t, Args a) {
    XmlNode *n = asNode(t);
    if (!n)
        return Value();
    n->document = true;
    // The document accessors go on the object's prototype the first time an object made with it is
    // constructed; an own ignoreWhite marks a prototype already done.
    if (Object *p = n->proto(); p && !p->findOwn("ignoreWhite"))
        defineMembers(vm, p, kDocAccessors);
    // `new XML("<a/>")` parses at once; with no text the document stays empty and keeps status 0.
    if (!a.empty() && !a[0].isUndefined())
        parseInto(vm, n, vm.toString(a[0]));
    return Value();
}

Value parseXML(Interpreter &vm, const Value &t, Args a) {
    XmlNode *n = asDocument(t);
    if (n && !arg(a, 0).isUndefined())
        parseInto(vm, n, vm.toString(a[0]));
    return Value();
}

Value createElement(Interpreter &vm, const Value &t, Args a) {
    if (!asNode(t) || arg(a, 0).isUndefined())
        return Value();
    // The new element is attached nowhere; `this` must be a node but need not be a document.
    return Value(static_cast<Object *>(newNode(vm, kElement, Value(vm.toString(arg(a, 0))))));
}

Value createTextNode(Interpreter &vm, const Value &t, Args a) {
    if (!asNode(t) || arg(a, 0).isUndefined())
        return Value();
    return Value(static_cast<Object *>(newNode(vm, kText, Value(vm.toString(arg(a, 0))))));
}

// Loading: the host reads the text and calls onData, or calls it with undefined when it cannot.
Value load(Interpreter &vm, const Value &t, Args a) {
    XmlNode *n = asDocument(t);
    if (!n || a.empty())
        return Value(false);
    // loaded is false from the request on; the result is whatever the host's loadData returns.
    n->loaded = Value(false);
    return Value(vm.host().loadData(vm, n, vm.toString(a[0])));
}

Value send(Interpreter &, const Value &, Args) {
    return Value(false);
}

Value sendAndLoad(Interpreter &vm, const Value &t, Args a) {
    // `this` may be any node; the loaded text goes to the target document given second, whose
    // loaded member is reset.
    XmlNode *target = asDocument(arg(a, 1));
    if (!asNode(t) || !target)
        return Value(false);
    target->loaded = Value(false);
    return Value(vm.host().loadData(vm, target, vm.toString(a[0])));
}

Value onData(Interpreter &vm, const Value &t, Args a) {
    Value src = arg(a, 0);
    // A failed load calls onLoad(false) and leaves loaded as it was.
    if (src.isUndefined()) {
        Value f[] = {Value(false)};
        vm.callMethod(t, "onLoad", f);
        return Value();
    }
    // Parsing, loaded and onLoad all go through member calls, so a script's parseXML or onLoad
    // runs instead of these.
    Value text[] = {src};
    vm.callMethod(t, "parseXML", text);
    vm.setMember(t, "loaded", Value(true));
    Value ok[] = {Value(true)};
    vm.callMethod(t, "onLoad", ok);
    return Value();
}

Value nothing(Interpreter &, const Value &, Args) {
    return Value();
}

Value bytesLoaded(Interpreter &, const Value &t, Args) {
    XmlNode *n = asDocument(t);
    // 0 once loaded is true, otherwise undefined; the same function serves getBytesLoaded and
    // getBytesTotal.
    return n && toBoolean(n->loaded, 6) ? Value(0) : Value();
}

constexpr Member kXmlPrototype[] = {
    method("createElement", createElement, 0),
    method("createTextNode", createTextNode, 0),
    method("parseXML", parseXML, 0),
    method("load", load, 0),
    method("send", send, 0),
    method("sendAndLoad", sendAndLoad, 0),
};

} // namespace

void installXml(Interpreter &vm) {
    Object *nodeProto = vm.newObject();
    NativeFunction *node = vm.defineClass("XMLNode", nodeProto, nodeConstruct, nodeAllocate);
    defineMembers(vm, nodeProto, kNodePrototype);
    defineMembers(vm, nodeProto, kNodeAccessors);

    // XML.prototype is an XMLNode-made object without a constructor of its own.
    Object *xmlProto = vm.heap().make<Object>(nodeProto);
    NativeFunction *xml = vm.defineClass("XML", xmlProto, xmlConstruct, nodeAllocate);
    (void)xml;
    if (Property *c = xmlProto->findOwn("constructor"))
        c->flags = 0;
    xmlProto->removeOwn("constructor");
    // XML objects find XMLNode through this hidden member, marked for SWF 6 and later.
    xmlProto->setOwn("__constructor__", Value(static_cast<Object *>(node)), kDontEnum | kSwf6);
    defineMembers(vm, xmlProto, kXmlPrototype);
    // The script-defined members, which have prototypes of their own.
    static constexpr struct {
        std::string_view name;
        Native fn;
    } kScripted[] = {{"addRequestHeader", addRequestHeader},
                     {"getBytesLoaded", bytesLoaded},
                     {"getBytesTotal", bytesLoaded},
                     {"onData", onData},
                     {"onLoad", nothing}};
    // Each function is made with a prototype of its own, made permanent, and is stored as an
    // ordinary member a script can list, replace or delete.
    for (const auto &m : kScripted) {
        NativeFunction *f = vm.newFunction(m.fn, {}, true);
        if (Property *p = f->findOwn("prototype"))
            p->flags |= kDontDelete;
        xmlProto->setOwn(m.name, Value(static_cast<Object *>(f)), 0);
    }
}

} // namespace swf::avm1
