/*
 * Checks statically whether a lesson movie keeps the player's contract. The main timeline's first
 * frame must set the marker koj1 and place a movie clip named koj2 with at least two frames, and
 * each of that clip's frames from 1 on must set the caption tt on the main timeline. No script is
 * run. Frame scripts are walked once, in file order, with a small model of the action stack that
 * tracks only literal strings, numbers and variable paths, and each assignment is resolved to a
 * timeline path. checkLesson runs this on the movie that checkContainer rebuilt, and verdictLine
 * sums up both checks.
 */
#include "store/contract.h"

#include "swf/format/actions.h"
#include "swf/format/movie.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>

namespace store {

namespace sf = swf::format;

namespace {

// Every path part and variable name goes through this, so all comparisons below ignore case.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A timeline as the path of instance names from the main timeline (empty), lower case: names are
// case-insensitive in SWF 6.
using Scope = std::vector<std::string>;

// Resolves a target path (dot or slash syntax) relative to `from`.
std::optional<Scope> resolveTarget(const std::string &path, const Scope &from) {
    Scope scope = from;
    std::string rest = path;
    if (!rest.empty() && rest[0] == '/') {
        scope.clear();
        rest.erase(0, 1);
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Slashes split first, then dots within each piece. A ".." piece is kept whole, since
    // splitting it at dots would give empty names.
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '/') {
            const std::string piece = rest.substr(start, i - start);
            if (piece == "..") {
                parts.push_back(piece);
            } else {
                std::size_t s = 0;
                for (std::size_t j = 0; j <= piece.size(); ++j)
                    if (j == piece.size() || piece[j] == '.') {
                        parts.push_back(piece.substr(s, j - s));
                        s = j + 1;
                    }
            }
            start = i + 1;
        }
    }
    for (const std::string &raw : parts) {
        const std::string p = lower(raw);
        // Empty parts, from doubled separators, and "this" leave the scope as it is.
        if (p.empty() || p == "this")
            continue;
        if (p == "_root" || p == "_level0") {
            scope.clear();
        } else if (p == "_parent" || p == "..") {
            // Going above the main timeline makes the whole path unresolvable.
            if (scope.empty())
                return std::nullopt;
            scope.pop_back();
        } else {
            scope.push_back(p);
        }
    }
    return scope;
}

struct Variable {
    Scope scope;
    std::string name; // lower case
};

// "name", "_root.name", "/:name", "../:name", "clip.name" ... relative to `from`.
std::optional<Variable> resolveVariable(const std::string &path, const Scope &from) {
    const std::size_t cut = path.find_last_of(":.");
    if (cut == std::string::npos)
        return Variable{from, lower(path)};
    auto scope = resolveTarget(path.substr(0, cut), from);
    if (!scope)
        return std::nullopt;
    return Variable{*scope, lower(path.substr(cut + 1))};
}

// Unknown stands for any value the model does not follow. A Reference carries the dotted path by
// which a variable or member was read.
struct Value {
    enum class Kind { Unknown, String, Number, Reference } kind = Kind::Unknown;
    std::string text; // String; Reference: the path it was read by
    double number = 0;
};

struct Assignment {
    Variable variable;
    Value value;
};

// These pop two operands and push one result, modelled as Unknown.
bool isBinaryOperator(std::uint8_t code) {
    using C = sf::ActionCode;
    switch (static_cast<C>(code)) {
    case C::Add:
    case C::Subtract:
    case C::Multiply:
    case C::Divide:
    case C::Equals:
    case C::Less:
    case C::And:
    case C::Or:
    case C::StringEquals:
    case C::StringAdd:
    case C::StringLess:
    case C::Add2:
    case C::Less2:
    case C::Equals2:
    case C::Modulo:
    case C::BitAnd:
    case C::BitOr:
    case C::BitXor:
    case C::BitLShift:
    case C::BitRShift:
    case C::BitURShift:
    case C::StrictEquals:
    case C::Greater:
    case C::StringGreater:
    case C::InstanceOf:
        return true;
    default:
        return false;
    }
}

bool isUnaryOperator(std::uint8_t code) {
    using C = sf::ActionCode;
    switch (static_cast<C>(code)) {
    case C::Not:
    case C::StringLength:
    case C::ToInteger:
    case C::ToNumber:
    case C::ToString:
    case C::TypeOf:
    case C::Increment:
    case C::Decrement:
    case C::CharToAscii:
    case C::AsciiToChar:
    case C::MBStringLength:
    case C::MBCharToAscii:
    case C::MBAsciiToChar:
    case C::TargetPath:
        return true;
    default:
        return false;
    }
}

// These leave the stack as it is; any action not in the three lists clears the model's stack.
bool hasNoStackEffect(std::uint8_t code) {
    using C = sf::ActionCode;
    switch (static_cast<C>(code)) {
    case C::End:
    case C::NextFrame:
    case C::PreviousFrame:
    case C::Play:
    case C::Stop:
    case C::ToggleQuality:
    case C::StopSounds:
    case C::GotoFrame:
    case C::GoToLabel:
    case C::GetURL:
    case C::Jump:
    case C::WaitForFrame:
        return true;
    default:
        return false;
    }
}

// The assignments a frame script makes, followed in file order without taking branches. Function
// bodies are skipped; an action whose stack effect is not modelled forgets what the stack held.
std::vector<Assignment> assignmentsOf(std::span<const std::uint8_t> code, const Scope &timeline) {
    using C = sf::ActionCode;
    std::vector<Assignment> out;
    const sf::DecodedActions decoded = sf::decodeActions(code);
    std::vector<Value> stack;
    std::vector<std::string> pool;
    // The timeline that names resolve against. It starts as the frame's own and is changed by
    // SetTarget and SetTarget2.
    Scope target = timeline;
    // Actions before this offset belong to a function body and are skipped.
    std::uint32_t skipUntil = 0;

    // Popping an empty stack gives Unknown, so unmodelled or unbalanced sequences degrade to
    // unknown values instead of failing.
    auto pop = [&stack] {
        if (stack.empty())
            return Value{};
        Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    };
    auto assign = [&](const std::string &path, Value value) {
        if (auto var = resolveVariable(path, target))
            out.push_back({*var, std::move(value)});
    };

    for (const sf::Action &a : decoded.actions) {
        if (a.offset < skipUntil)
            continue;
        const auto code8 = a.code;
        switch (static_cast<C>(code8)) {
        case C::Push:
            // Pushed types that are not handled, such as null, undefined, booleans or registers,
            // still push an Unknown, so the stack depth stays right.
            for (const sf::PushValue &pv : std::get<sf::op::Push>(a.operands).values) {
                Value v;
                using T = sf::PushValue::Type;
                if (pv.type == T::String) {
                    v = {Value::Kind::String, pv.string, 0};
                } else if (pv.type == T::Integer || pv.type == T::Double || pv.type == T::Float) {
                    v = {Value::Kind::Number, {}, pv.number};
                } else if ((pv.type == T::Constant8 || pv.type == T::Constant16) && pv.index < pool.size()) {
                    v = {Value::Kind::String, pool[pv.index], 0};
                }
                stack.push_back(std::move(v));
            }
            break;
        case C::ConstantPool:
            pool = std::get<sf::op::ConstantPool>(a.operands).strings;
            break;
        // If only pops its condition; its branch is not followed, so both paths are read in file
        // order.
        case C::Pop:
        case C::Trace:
        case C::If:
            pop();
            break;
        case C::PushDuplicate:
            stack.push_back(stack.empty() ? Value{} : stack.back());
            break;
        case C::StackSwap:
            if (stack.size() >= 2)
                std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
            break;
        case C::GetVariable: {
            const Value name = pop();
            // Example: pushing "_root" and then GetVariable leaves a Reference with the text
            // "_root".
            stack.push_back(name.kind == Value::Kind::String ? Value{Value::Kind::Reference, name.text, 0}
                                                             : Value{});
            break;
        }
        case C::SetVariable: {
            Value value = pop();
            const Value name = pop();
            if (name.kind == Value::Kind::String)
                assign(name.text, std::move(value));
            break;
        }
        case C::GetMember: {
            const Value name = pop();
            const Value object = pop();
            stack.push_back(object.kind == Value::Kind::Reference && name.kind == Value::Kind::String
                                ? Value{Value::Kind::Reference, object.text + "." + name.text, 0}
                                : Value{});
            break;
        }
        case C::SetMember: {
            Value value = pop();
            const Value name = pop();
            const Value object = pop();
            // Example: Reference "_root", name "tt" and a value give the path "_root.tt", which is
            // the main timeline's variable tt.
            if (object.kind == Value::Kind::Reference && name.kind == Value::Kind::String)
                assign(object.text + "." + name.text, std::move(value));
            break;
        }
        // DefineLocal consumes a name and a value; DefineLocal2 consumes a name only.
        case C::DefineLocal:
            pop();
            pop();
            break;
        case C::DefineLocal2:
            pop();
            break;
        case C::SetTarget: {
            const std::string &t = std::get<sf::op::Text>(a.operands).text;
            // Paths resolve against the frame's timeline, not the current target. An empty operand
            // returns to that timeline, and an unresolvable path gives the non-empty scope {"?"},
            // so plain names set there never count as the main timeline's.
            target = t.empty() ? timeline : resolveTarget(t, timeline).value_or(Scope{"?"});
            break;
        }
        case C::SetTarget2: {
            const Value t = pop();
            target = t.kind == Value::Kind::String ? resolveTarget(t.text, timeline).value_or(Scope{"?"})
                                                   : Scope{"?"};
            break;
        }
        case C::DefineFunction:
        case C::DefineFunction2: {
            const auto *f1 = std::get_if<sf::op::DefineFunction>(&a.operands);
            const auto *f2 = std::get_if<sf::op::DefineFunction2>(&a.operands);
            // The body is skipped by its codeSize, counted from the next action. An anonymous
            // function is an expression that leaves a value on the stack, so an Unknown stands in
            // for it; a named one pushes nothing.
            skipUntil = a.next() + (f1 ? f1->codeSize : f2 ? f2->codeSize : 0);
            if ((f1 && f1->name.empty()) || (f2 && f2->name.empty()))
                stack.push_back({});
            break;
        }
        default:
            if (isBinaryOperator(code8)) {
                pop();
                pop();
                stack.push_back({});
            } else if (isUnaryOperator(code8)) {
                pop();
                stack.push_back({});
            } else if (!hasNoStackEffect(code8)) {
                stack.clear();
            }
        }
    }
    return out;
}

// Only DoAction tags are read, in tag order. Their assignments are joined, so a later script's
// assignment comes after an earlier one's.
std::vector<Assignment> frameAssignments(const std::vector<const sf::Tag *> &frame, const Scope &timeline) {
    std::vector<Assignment> all;
    for (const sf::Tag *t : frame)
        if (const auto *da = std::get_if<sf::DoAction>(t)) {
            auto a = assignmentsOf(da->actions, timeline);
            all.insert(all.end(), a.begin(), a.end());
        }
    return all;
}

// Tags of each frame, split at ShowFrame.
std::vector<std::vector<const sf::Tag *>> framesOf(const std::vector<sf::Tag> &tags) {
    std::vector<std::vector<const sf::Tag *>> frames(1);
    for (const sf::Tag &t : tags) {
        if (std::holds_alternative<sf::ShowFrame>(t))
            frames.emplace_back();
        else if (!std::holds_alternative<sf::End>(t))
            frames.back().push_back(&t);
    }
    return frames;
}

// The last value the assignments give the main timeline's variable `name`.
const Value *lastMainTimelineValue(const std::vector<Assignment> &as, const std::string &name) {
    const Value *v = nullptr;
    for (const Assignment &a : as)
        if (a.variable.scope.empty() && a.variable.name == name)
            v = &a.value;
    return v;
}

// The integer a text is to the reader: optional blanks and sign, decimal or '$'/"0x" hexadecimal, 32 bits.
std::optional<std::int64_t> integerOf(const std::string &text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        const int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return std::nullopt;
        v = v * base + d;
        // Checking after each digit keeps the value within 32 unsigned bits, so the 64-bit
        // accumulator cannot overflow.
        if (v > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    // Hexadecimal above 0x7FFFFFFF wraps to a negative value. Decimal must stay within -2147483648
    // to 2147483647.
    if (base == 16 && v > 0x7FFFFFFF)
        v -= 0x100000000LL;
    else if (!negative && v > 0x7FFFFFFF)
        return std::nullopt;
    else if (negative && v > 0x80000000LL)
        return std::nullopt;
    return negative ? -v : v;
}

// Example: 3.0 gives "3", while 2.5 gives "2.500000" from std::to_string.
std::string numberText(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return std::to_string(static_cast<long long>(d));
    return std::to_string(d);
}

// What a caption or marker value shows of itself when read statically.
std::string shownValue(const Value &v) {
    switch (v.kind) {
    case Value::Kind::String:
        return "\"" + v.text + "\"";
    case Value::Kind::Number:
        return numberText(v.number);
    default:
        return "computed by the script";
    }
}

// The marker is judged from the first frame's assignments to the main timeline's koj1. Its item
// passes only if this call added no problem. A computed value shows as "?" and raises no problem.
void checkMarker(const std::vector<Assignment> &first, ContractCheck &c) {
    const Value *marker = lastMainTimelineValue(first, "koj1");
    if (!marker) {
        c.problems.push_back("no marker: the main timeline's first frame does not set koj1");
        c.items.push_back({"marker koj1", "not set on the first frame", false});
        return;
    }
    const std::size_t before = c.problems.size();
    std::optional<std::int64_t> n;
    switch (marker->kind) {
    case Value::Kind::String:
        c.marker = marker->text;
        n = integerOf(marker->text);
        if (marker->text.empty())
            c.problems.push_back("the marker koj1 is empty, which counts as -1: no lesson");
        else if (!n)
            c.problems.push_back("the marker koj1 is \"" + marker->text + "\", no integer");
        break;
    case Value::Kind::Number:
        c.marker = numberText(marker->number);
        // A fractional number is rejected; for example, 1.5 reports the marker as 1.500000.
        if (marker->number == std::floor(marker->number))
            n = static_cast<std::int64_t>(marker->number);
        else
            c.problems.push_back("the marker koj1 is " + c.marker + ", no integer");
        break;
    default:
        c.marker = "?";
        break;
    }
    if (n && *n == -1)
        c.problems.push_back("the marker koj1 is -1: the movie says it is no lesson");
    c.items.push_back({"marker koj1", shownValue(*marker), c.problems.size() == before});
}

} // namespace

// Stops at the first missing piece of structure, so page captions are only checked once koj2 is
// found as a movie clip with at least two frames. A parse failure reports the parser's message and
// byte offset.
ContractCheck checkLessonContract(std::span<const std::uint8_t> file) {
    ContractCheck c;
    const sf::ParseResult<sf::Movie> movie = sf::parseMovie(file);
    if (!movie) {
        c.problems.push_back("the movie does not parse: " + movie.error().what + " at byte " +
                             std::to_string(movie.error().offset));
        return c;
    }
    const auto rootFrames = framesOf(movie->tags);
    const std::vector<const sf::Tag *> &first = rootFrames.front();
    checkMarker(frameAssignments(first, {}), c);

    // Movie clips are looked up by character id; a later definition with the same id replaces an
    // earlier one.
    std::map<std::uint16_t, const sf::DefineSprite *> sprites;
    for (const sf::Tag &t : movie->tags)
        if (const auto *s = std::get_if<sf::DefineSprite>(&t))
            sprites[s->id] = s;

    const sf::PlaceObject2 *placed = nullptr;
    // The last PlaceObject2 on the first frame with the name koj2, in any case, is the one used.
    for (const sf::Tag *t : first)
        if (const auto *p = std::get_if<sf::PlaceObject2>(t); p && p->name && lower(*p->name) == "koj2")
            placed = p;
    const std::string clip = "page clip koj2";
    if (!placed) {
        c.problems.push_back("no page clip: the main timeline's first frame places no instance named koj2");
        c.items.push_back({clip, "not placed on the first frame", false});
        return c;
    }
    // A PlaceObject2 without a character id, or one whose id is not a defined movie clip, counts
    // as no movie clip.
    const auto sprite = placed->characterId ? sprites.find(*placed->characterId) : sprites.end();
    if (sprite == sprites.end()) {
        c.problems.push_back("the instance koj2 is no movie clip");
        c.items.push_back({clip, "no movie clip", false});
        return c;
    }
    c.frameCount = sprite->second->frameCount;
    const std::string frames = std::to_string(c.frameCount) + (c.frameCount == 1 ? " frame" : " frames");
    if (c.frameCount < 2) {
        c.problems.push_back("the page clip koj2 has " + std::to_string(c.frameCount) +
                             " frame(s); it needs frame 0 and at least one page");
        c.items.push_back({clip, frames + ": no page", false});
        return c;
    }
    c.items.push_back({clip, frames + ": pages 1 to " + std::to_string(c.frameCount - 1), true});
    const auto pageFrames = framesOf(sprite->second->tags);
    std::string missing;
    int missingCount = 0;
    // Frame 0 is not a page, so 4 frames give pages 1 to 3. Scripts run in the scope {"koj2"}, so
    // only assignments that reach the main timeline, such as "_root.tt", count. A page beyond the
    // parsed frames counts as not set.
    for (int f = 1; f < c.frameCount; ++f) {
        const Value *caption = nullptr;
        std::vector<Assignment> assignments;
        if (f < static_cast<int>(pageFrames.size())) {
            assignments = frameAssignments(pageFrames[f], {"koj2"});
            caption = lastMainTimelineValue(assignments, "tt");
        }
        c.items.push_back({"page " + std::to_string(f) + " caption tt",
                           caption ? shownValue(*caption) : "not set", caption != nullptr});
        if (!caption) {
            // Example: if pages 2 and 5 set no caption, the problem reads "pages 2, 5 of koj2 set
            // no caption tt on the main timeline".
            missing += (missing.empty() ? "" : ", ") + std::to_string(f);
            ++missingCount;
        }
    }
    if (missingCount > 0)
        c.problems.push_back((missingCount == 1 ? "page " : "pages ") + missing +
                             " of koj2 set no caption tt on the main timeline");
    return c;
}

LessonCheck checkLesson(std::span<const std::uint8_t> container) {
    LessonCheck check;
    check.container = checkContainer(container);
    // The contract is checked only for a container with no problems; otherwise it keeps its
    // defaults.
    if (check.container.ok())
        check.contract = checkLessonContract(check.container.movie);
    return check;
}

// Example of a pass: "ok: marker 1, 3 pages, 2048 bytes, movie 5000 bytes". A failure joins every
// problem with "; " after "bad: ".
std::string verdictLine(const LessonCheck &check, std::size_t containerSize) {
    if (check.ok()) {
        const int pages = check.contract.pages();
        return "ok: marker " + check.contract.marker + ", " + std::to_string(pages) +
               (pages == 1 ? " page, " : " pages, ") + std::to_string(containerSize) + " bytes, movie " +
               std::to_string(check.container.lengthField) + " bytes";
    }
    std::string why;
    for (const std::string &p : check.problems())
        why += (why.empty() ? "" : "; ") + p;
    return "bad: " + why;
}

} // namespace store
