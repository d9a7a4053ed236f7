// The user's input: the pointer over buttons and clips, dragging, keys, the focus and its Tab
// order, and typing into text fields.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

#include <algorithm>
#include <cmath>

namespace swf::display {

using avm1::Object;
using avm1::Value;
namespace ce = format::clipevent;
namespace bc = format::buttoncond;

// A change of a button's state: the clip event, the button condition and the method it runs.
struct ButtonTransition {
    // The clip event bit that buttonEvent matches against the flags of a clip's own event handlers
    // when the object is not a Button.
    std::uint32_t clipFlag;
    // The condition bits that buttonEvent tests against each button action's conditions; any
    // shared bit queues that action.
    std::uint16_t condition;
    // The script method buttonEvent looks up and calls on the object, only when the movie's
    // version is 6 or above.
    const char *method;
    int sound; // the button sound it plays, -1 none
};

namespace {
// Sound indices 0 to 3 pick an entry of the button's sound list. RollOut and ReleaseOutside both
// play entry 0, and the two drag transitions play none.
constexpr ButtonTransition kRollOver{ce::kRollOver, bc::kIdleToOverUp, "onRollOver", 1};
constexpr ButtonTransition kRollOut{ce::kRollOut, bc::kOverUpToIdle, "onRollOut", 0};
constexpr ButtonTransition kPress{ce::kPress, bc::kOverUpToOverDown, "onPress", 2};
constexpr ButtonTransition kRelease{ce::kRelease, bc::kOverDownToOverUp, "onRelease", 3};
constexpr ButtonTransition kDragOut{ce::kDragOut, bc::kOverDownToOutDown, "onDragOut", -1};
constexpr ButtonTransition kDragOver{ce::kDragOver, bc::kOutDownToOverDown, "onDragOver", -1};
constexpr ButtonTransition kReleaseOutside{ce::kReleaseOutside, bc::kOutDownToIdle, "onReleaseOutside", 0};

// A clip whose own event handlers carry any of these bits counts as a button in isButtonMode.
constexpr std::uint32_t kButtonFlags = ce::kPress | ce::kRelease | ce::kReleaseOutside | ce::kRollOver |
                                       ce::kRollOut | ce::kDragOver | ce::kDragOut;
// From version 6, a function under any of these names on a clip's script object also makes it
// count as a button.
constexpr const char *kButtonMethods[] = {"onPress",   "onRelease",  "onReleaseOutside", "onRollOver",
                                          "onRollOut", "onDragOver", "onDragOut"};

// Maps a global point into the space of m by inverting its 2x2 part: for a = d = 2, b = c = 0, tx
// = 10, the point gx = 30 gives dx = 20, det = 4, x = 2 * 20 / 4 = 10. A singular or non-finite
// matrix returns false and leaves x and y as they were.
bool toLocal(const Transform &m, double gx, double gy, double &x, double &y) {
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det))
        return false;
    const double dx = gx - m.tx, dy = gy - m.ty;
    x = (m.d * dx - m.c * dy) / det;
    y = (-m.b * dx + m.a * dy) / det;
    return true;
}

// A null object becomes the script value null, so callbacks such as onSetFocus get null for
// "nothing".
Value scriptValue(DisplayObject *o) {
    return o ? Value(static_cast<Object *>(o->scriptView())) : Value::null();
}

bool isFunction(const Value &v) {
    return v.isObject() && v.object()->isFunction();
}

// The key code a button's keyPress condition gives a key: the editing keys have small codes of
// their own, printable characters their ASCII code.
int buttonKeyOf(int code) {
    // Codes not listed here map to 0, which keyPressAction turns away; printable characters reach
    // keyPressAction from textInput as their own code instead.
    switch (code) {
    case 37:
        return 1; // left
    case 39:
        return 2; // right
    case 36:
        return 3; // home
    case 35:
        return 4; // end
    case 45:
        return 5; // insert
    case 46:
        return 6; // delete
    case 8:
        return 8; // backspace
    case 13:
        return 13; // enter
    case 38:
        return 14; // up
    case 40:
        return 15; // down
    case 33:
        return 16; // page up
    case 34:
        return 17; // page down
    case 9:
        return 18; // tab
    case 27:
        return 19; // escape
    default:
        return 0;
    }
}

// A field's restrict string: characters, ranges "a-z" (runs of dashes count as one; a range
// without a start begins at the first character), "\\" escapes, and "^" switching between the
// characters allowed and those refused. The last part that names a character decides; none
// does: refused, unless the string starts with "^".
class Restrict {
public:
    // The parser walks the string once and appends parts in order. For "a-z^q" it makes a..z
    // allowed, then "^" turns allow off and q..q becomes refused, so allows('q') is false and
    // allows('b') is true.
    explicit Restrict(const std::u16string &r) : m_open(!r.empty() && r[0] == u'^') {
        bool allow = true;
        std::optional<char16_t> last;
        for (std::size_t i = 0; i < r.size();) {
            char16_t c = r[i];
            // A "^" flips whether the parts that follow allow or refuse, and drops the last
            // character so a dash right after it starts a range at 0.
            if (c == u'^') {
                allow = !allow;
                last.reset();
                ++i;
                continue;
            }
            // Skips a whole run of dashes; dashes at the very end of the string add nothing.
            if (c == u'-') {
                while (i < r.size() && r[i] == u'-')
                    ++i;
                if (i >= r.size())
                    break;
                char16_t hi = r[i];
                // The end of a range may itself be escaped; a lone backslash at the end stops
                // parsing.
                if (hi == u'\\') {
                    if (++i >= r.size())
                        break;
                    hi = r[i];
                }
                // The range starts at the last single character, or at code 0 when none comes
                // right before it. That single character already has a part of its own, which this
                // range covers again.
                m_parts.push_back({last.value_or(0), hi, allow});
                last.reset();
                ++i;
                continue;
            }
            // A backslash makes the next character literal, so "\\^" and "\\-" name those
            // characters instead of acting as a switch or a range.
            if (c == u'\\') {
                if (++i >= r.size())
                    break;
                c = r[i];
            }
            // Each single character is a part of its own and becomes the start of a range if a
            // dash follows.
            m_parts.push_back({c, c, allow});
            last = c;
            ++i;
        }
    }
    // Later parts override earlier ones, so the last part that contains c decides; with no such
    // part the answer is m_open.
    bool allows(char16_t c) const {
        bool ok = m_open;
        for (const Part &p : m_parts)
            if (c >= p.lo && c <= p.hi)
                ok = p.allow;
        return ok;
    }
    // A refused ASCII letter whose other case is allowed is typed in that case.
    std::optional<char16_t> filter(char16_t c) const {
        if (allows(c))
            return c;
        // Only ASCII letters have an other case here: the difference of 32 between 'a' and 'A';
        // every other character gives 0 and so no second try.
        char16_t other = c >= u'a' && c <= u'z'   ? char16_t(c - 32)
                         : c >= u'A' && c <= u'Z' ? char16_t(c + 32)
                                                  : 0;
        if (other && allows(other))
            return other;
        return std::nullopt;
    }

private:
    // One allowed or refused range, lo and hi inclusive; a single character has lo == hi.
    struct Part {
        char16_t lo, hi;
        bool allow;
    };
    // True when the string starts with "^", which lets through characters that no part names.
    bool m_open;
    // The parts in string order; allows depends on that order.
    std::vector<Part> m_parts;
};

} // namespace

// A non-string or empty restrict lets the text through as it is. Otherwise each UTF-16 code unit
// is filtered on its own, dropped when refused or replaced by its other case when only that is
// allowed.
std::u16string restrictText(const avm1::Value &restrict, const std::u16string &text) {
    if (!restrict.isString() || restrict.string().empty())
        return text;
    const Restrict r(avm1::toUtf16(restrict.string()));
    std::u16string out;
    for (char16_t c : text)
        if (std::optional<char16_t> f = r.filter(c))
            out.push_back(*f);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Hit tests

bool Player::characterHit(const MovieDef *def, std::uint16_t id, std::uint16_t ratio, double x, double y,
                          int nesting) const {
    // The nesting limit stops the recursion through sprites that place other sprites; a missing
    // movie or character id gives no hit.
    const Character *c = def ? def->character(id) : nullptr;
    if (!c || nesting > kMaxClipNesting)
        return false;
    if (c->kind == CharacterKind::Sprite) {
        // A sprite in a button's hit frame counts with what its first frame places.
        if (!c->timeline || c->timeline->frames.empty())
            return false;
        // Only the first frame's place commands count, and placements without a character or that
        // act as masks (clipDepth) are skipped. Each child point is mapped through that
        // placement's matrix before the recursive test.
        for (const FrameCommand &fc : c->timeline->frames.front()) {
            const auto *p = std::get_if<PlaceCommand>(&fc);
            if (!p || !p->characterId || p->clipDepth)
                continue;
            // A placement without a matrix uses a default-constructed Transform.
            const Transform m = p->matrix ? Transform::fromFormat(*p->matrix) : Transform{};
            double lx, ly;
            if (toLocal(m, x, y, lx, ly) &&
                characterHit(def, *p->characterId, p->ratio.value_or(0), lx, ly, nesting + 1))
                return true;
        }
        return false;
    }
    // These kinds have nothing drawn to hit.
    if (c->kind == CharacterKind::Button || c->kind == CharacterKind::Sound || c->kind == CharacterKind::Font)
        return false;
    // The host's hitTest hook may decide the exact shape test; when it returns no answer the
    // character's bounding box decides.
    if (m_input.hitTest) {
        if (std::optional<bool> hit = m_input.hitTest(def, id, ratio, x, y))
            return *hit;
    }
    const format::Rect &b = c->bounds;
    // Bounds with xMin above xMax mark an empty character, which never hits.
    return b.xMin <= b.xMax && x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
}

// gx and gy stay global stage twips all the way down; each object maps them into its own space
// through its global transform.
bool Player::objectHit(const DisplayObject *o, double gx, double gy, int nesting) const {
    if (!o || o->removed() || nesting > kMaxClipNesting)
        return false;
    double x, y;
    if (!toLocal(globalTransform(o), gx, gy, x, y))
        return false;
    // A clip hits where it draws itself or where any of its non-mask children that the masks let
    // through hits.
    if (const auto *clip = dynamic_cast<const MovieClip *>(o)) {
        if (drawingContains(*clip, x, y))
            return true;
        for (const auto &[depth, child] : clip->children()) {
            if (child->clipDepth() || !maskAllows(clip, child, gx, gy, nesting))
                continue;
            if (objectHit(child, gx, gy, nesting + 1))
                return true;
        }
        return false;
    }
    // Text fields and videos count as their whole local bounding box.
    if (o->kind() == DisplayKind::EditText || o->kind() == DisplayKind::Video) {
        double x0, y0, x1, y1;
        o->localBounds(x0, y0, x1, y1);
        return x0 <= x1 && x >= x0 && x <= x1 && y >= y0 && y <= y1;
    }
    // The character id belongs to the movie that holds the parent; an object without a parent
    // looks it up in the loaded movie.
    const MovieDef *def = o->parent() ? o->parent()->movieDef() : m_movie.get();
    return characterHit(def, o->characterId(), o->ratio(), x, y, nesting);
}

// Children come in rising depth order, so the loop stops at the first depth not below the child's.
// A timeline mask at depth d with clip depth c covers the children with d < depth <= c, and the
// point must hit it.
bool Player::maskAllows(const MovieClip *parent, const DisplayObject *child, double gx, double gy,
                        int nesting) const {
    // Masks placed by the timeline clip the depths above them up to their clip depth.
    for (const auto &[depth, m] : parent->children()) {
        if (depth >= child->depth())
            break;
        if (m->clipDepth() && child->depth() <= m->clipDepth() && !m->removed() &&
            !objectHit(m, gx, gy, nesting + 1))
            return false;
    }
    // A mask set by script counts only while its maskOwner points back to this child.
    if (DisplayObject *m = child->mask(); m && !m->removed() && m->maskOwner() == child)
        return objectHit(m, gx, gy, nesting + 1);
    return true;
}

// Only the records flagged for the hit state count, each mapped through its own matrix inside the
// button's local space, with ratio 0 and nesting 1.
bool Player::buttonHit(const Button *b, double gx, double gy) const {
    if (!b->character() || !b->character()->button)
        return false;
    double x, y;
    if (!toLocal(globalTransform(b), gx, gy, x, y))
        return false;
    const MovieDef *def = b->movieDef();
    for (const format::ButtonRecord &r : b->character()->button->records) {
        if (!r.stateHitTest)
            continue;
        double lx, ly;
        if (toLocal(Transform::fromFormat(r.matrix), x, y, lx, ly) &&
            characterHit(def, r.characterId, 0, lx, ly, 1))
            return true;
    }
    return false;
}

// Reads the script "enabled" member of the object through the VM.
bool Player::scriptEnabled(DisplayObject *o) {
    // Only a value that converts to false turns the object off; undefined leaves it on.
    const Value v = m_vm->getMember(scriptValue(o), "enabled");
    return v.isUndefined() || m_vm->toBoolean(v);
}

// Button objects always count. Clips count when a clip event handler of theirs has a button bit,
// or, from version 6, when one of the button methods is a function on them.
bool Player::isButtonMode(MovieClip *clip) {
    if (clip->kind() == DisplayKind::Button)
        return true;
    for (const ClipEventHandler &h : clip->events)
        if (h.flags & kButtonFlags)
            return true;
    if (version() < 6)
        return false;
    const Value self = scriptValue(clip);
    for (const char *m : kButtonMethods)
        if (isFunction(m_vm->getMember(self, m)))
            return true;
    return false;
}

// Returns the topmost object that takes the pointer at the point, or null. Buttons and text fields
// end the search at themselves, whether hit or not; objects that are neither clips, buttons nor
// fields never take the pointer on their own.
DisplayObject *Player::pick(DisplayObject *o, double gx, double gy, int nesting) {
    if (!o || o->removed() || !o->visible() || nesting > kMaxClipNesting)
        return nullptr;
    if (auto *b = dynamic_cast<Button *>(o); b && o->kind() == DisplayKind::Button) {
        if (scriptEnabled(b) && buttonHit(b, gx, gy))
            return b;
        return nullptr;
    }
    if (auto *field = dynamic_cast<EditText *>(o)) {
        if (field->selectable && objectHit(field, gx, gy))
            return field;
        return nullptr;
    }
    auto *clip = dynamic_cast<MovieClip *>(o);
    if (!clip)
        return nullptr;
    // A clip with button events takes the pointer where it draws (or where its hit area clip
    // does); elsewhere the objects inside it may still take it.
    if (clip->parent() && isButtonMode(clip) && scriptEnabled(clip)) {
        const Value area = m_vm->getMember(scriptValue(clip), "hitArea");
        DisplayObject *hitArea = nullptr;
        if (Object *ao = area.object())
            if (avm1::StageObject *s = ao->asStage())
                hitArea = dynamic_cast<DisplayObject *>(static_cast<Object *>(s));
        if (hitArea ? objectHit(hitArea, gx, gy) : objectHit(clip, gx, gy))
            return clip;
    }
    const auto &children = clip->children();
    // Children are walked from the highest depth down, so the one drawn on top wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        DisplayObject *child = it->second;
        if (child->clipDepth() || !maskAllows(clip, child, gx, gy, nesting))
            continue;
        if (DisplayObject *hit = pick(child, gx, gy, nesting + 1))
            return hit;
    }
    return nullptr;
}

// Levels are tried from the highest key down before the root, so a higher level covers the ones
// beneath it.
DisplayObject *Player::pickAt(double gx, double gy) {
    if (!m_root)
        return nullptr;
    for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it)
        if (DisplayObject *hit = pick(it->second, gx, gy, 0))
            return hit;
    return pick(m_root, gx, gy, 0);
}

// The shape test starts at nesting 0 for the whole object.
bool Player::hitTestShape(const DisplayObject *o, double gx, double gy) const {
    return objectHit(o, gx, gy, 0);
}

// ---------------------------------------------------------------------------------------------
// Button events

void Player::buttonEvent(DisplayObject *o, const ButtonTransition &t) {
    // An object that is not a MovieClip gets no events, and a Button reaches its branch only
    // through that check. Buttons play the transition's sound (when the index is in range and the
    // entry has a sound id) and queue their matching actions; other clips queue their matching
    // clip event handlers.
    if (!o || o->removed())
        return;
    auto *clip = dynamic_cast<MovieClip *>(o);
    if (!clip)
        return;
    if (auto *b = dynamic_cast<Button *>(o); b && o->kind() == DisplayKind::Button) {
        const ButtonDef *def = b->character() ? b->character()->button.get() : nullptr;
        if (def) {
            if (t.sound >= 0 && std::size_t(t.sound) < def->sounds.size() &&
                def->sounds[std::size_t(t.sound)].soundId)
                startEventSound(b->parent() ? b->parent() : m_root, def->sounds[std::size_t(t.sound)]);
            // Button actions run in the timeline that holds the button.
            MovieClip *owner = b->parent() ? b->parent() : m_root;
            for (const ButtonDef::Action &a : def->actions)
                if (a.conditions & t.condition)
                    queueCode(owner, a.code);
        }
    } else {
        for (const ClipEventHandler &h : clip->events)
            if (h.flags & t.clipFlag)
                queueCode(clip, h.code);
    }
    // Queued code runs before the script method, so the method sees what the actions changed.
    runQueue();
    // The actions just run may have removed the object; a removed object gets no method call.
    if (!o->removed() && version() >= 6) {
        const Value self = scriptValue(o);
        const Value fn = m_vm->getMember(self, t.method);
        if (isFunction(fn))
            m_vm->call(fn, self, {});
        runQueue();
    }
}

// Down needs the press to be on this object with the pointer still inside. A press that has been
// dragged out shows Over, as does plain hovering; everything else shows Up.
void Player::showButtonState(DisplayObject *o) {
    if (!o || o->removed())
        return;
    const bool isOver = m_input.over == o;
    const bool down = m_input.pressed == o && m_input.pressedInside;
    const ButtonState s = down                             ? ButtonState::Down
                          : isOver || m_input.pressed == o ? ButtonState::Over
                                                           : ButtonState::Up;
    if (auto *b = dynamic_cast<Button *>(o); b && o->kind() == DisplayKind::Button) {
        b->showState(s);
        runQueue();
        markChanged();
        return;
    }
    // A clip acting as a button shows its _up, _over and _down frames when it has them.
    auto *clip = dynamic_cast<MovieClip *>(o);
    if (!clip || !clip->timeline())
        return;
    const char *label = s == ButtonState::Down ? "_down" : s == ButtonState::Over ? "_over" : "_up";
    // The frame changes only when the label names a frame above zero, so a clip without these
    // labels keeps its frame.
    if (clip->timeline()->frameOfLabel(label) > 0) {
        clip->gotoLabel(*m_vm, label, false);
        runQueue();
    }
}

namespace {
// The object a timeline placed again in place of one it removed (same parent, depth, character
// and name) takes over its hover and press.
bool samePlacement(const DisplayObject *a, const DisplayObject *b) {
    // The instance name must match too, so two unnamed objects of the same character at one depth
    // also count as the same placement.
    return a && b && a->parent() == b->parent() && a->depth() == b->depth() &&
           a->characterId() == b->characterId() && a->instanceName() == b->instanceName();
}
} // namespace

namespace {
// Set while the hover is checked after a frame rather than after the pointer moved.
bool g_pointerStill = false;
} // namespace

void Player::updateHover() {
    // Any updateHover outside inputAfterFrame counts as following a pointer move.
    const bool moved = !g_pointerStill;
    // With the pointer outside the stage nothing is under it, so whatever was hovered rolls out.
    DisplayObject *hit = m_input.pointerIn ? pickAt(m_input.x, m_input.y) : nullptr;
    if (hit && hit->kind() == DisplayKind::EditText)
        hit = nullptr; // text fields take the pointer, but have no button events
    // When the timeline replaced the hovered or pressed object, the new one takes over only if it
    // is what the pointer now hits; otherwise the reference is dropped.
    if (m_input.over && m_input.over->removed())
        m_input.over = samePlacement(hit, m_input.over) ? hit : nullptr;
    if (m_input.pressed && m_input.pressed->removed())
        m_input.pressed = samePlacement(hit, m_input.pressed) ? hit : nullptr;
    // A still pointer keeps what it is over (the focus may have put it there) until that hides.
    if (!moved && m_input.over && m_input.over->visible())
        return;
    // With no button held, hover follows the hit: over is set before the state updates so the old
    // object shows Up and the new one Over, and each change shows before its event runs.
    if (!m_input.buttonDown) {
        if (hit != m_input.over) {
            DisplayObject *old = m_input.over;
            m_input.over = hit;
            if (old) {
                showButtonState(old);
                buttonEvent(old, kRollOut);
            }
            if (hit && !hit->removed()) {
                showButtonState(hit);
                buttonEvent(hit, kRollOver);
            }
        }
        return;
    }
    // While the button is held only the pressed object is tracked; other objects get no rollover
    // until release. Crossing the pressed object's edge gives DragOut or DragOver.
    DisplayObject *p = m_input.pressed;
    if (!p)
        return;
    const bool inside = hit == p;
    if (inside != m_input.pressedInside) {
        m_input.pressedInside = inside;
        m_input.over = inside ? p : nullptr;
        showButtonState(p);
        buttonEvent(p, inside ? kDragOver : kDragOut);
    }
}

// ---------------------------------------------------------------------------------------------
// The pointer

void Player::broadcastClipEvent(std::uint32_t flag) {
    // A copy of the list is walked because the handlers run by runQueue may change m_execution.
    // Buttons get no clip events here.
    std::vector<MovieClip *> list = m_execution;
    for (MovieClip *clip : list)
        if (!clip->removed() && clip->kind() != DisplayKind::Button)
            queueEvent(clip, flag);
    runQueue();
}

// The target is the global object of that name, such as "Mouse"; when it is not an object nothing
// is sent. The event name goes first in the arguments given to broadcastMessage.
void Player::tellListeners(std::string_view object, std::string_view event, std::vector<Value> args) {
    const Value target = m_vm->getMember(Value(m_vm->global()), std::string(object));
    if (!target.isObject())
        return;
    args.insert(args.begin(), Value(std::string(event)));
    avm1::broadcastMessage(*m_vm, target, args);
    runQueue();
}

// Host pixels become stage twips: x = 10 pixels with a frame xMin of 0 gives 200.
void Player::pointerTo(double x, double y) {
    const format::Rect &r = m_movie->frameSize;
    m_input.x = x * 20 + r.xMin;
    m_input.y = y * 20 + r.yMin;
    m_input.pointerIn = true;
}

// The drag follows the pointer before the mouse-move events run, so handlers see the dragged
// object in its new place; the hover is settled last.
void Player::mouseMove(double x, double y) {
    if (!m_root || m_halted)
        return;
    guardedCall([&] {
        const double ox = m_input.x, oy = m_input.y;
        pointerTo(x, y);
        const bool moved = ox != m_input.x || oy != m_input.y;
        updateDrag();
        if (moved) {
            broadcastClipEvent(ce::kMouseMove);
            tellListeners("Mouse", "onMouseMove", {});
        }
        updateHover();
    });
}

// The mouse buttons share the key table under codes 1 (left), 2 (right) and 4 (others), so
// Key.isDown can report them.
void Player::mouseButton(double x, double y, MouseButton button, bool down) {
    if (!m_root || m_halted)
        return;
    guardedCall([&] {
        pointerTo(x, y);
        updateDrag();
        pressKey(button == MouseButton::Left ? 1 : button == MouseButton::Right ? 2 : 4, down);
        if (button != MouseButton::Left) {
            // Other buttons only tell the listeners that ask for them.
            if (down && button == MouseButton::Right)
                tellListeners("Mouse", "onMouseRightDown", {});
            else if (!down && button == MouseButton::Right)
                tellListeners("Mouse", "onMouseRightUp", {});
            else if (down)
                tellListeners("Mouse", "onMouseMiddleDown", {});
            else
                tellListeners("Mouse", "onMouseMiddleUp", {});
            return;
        }
        // A down while already down, or an up while already up, changes nothing further.
        if (down == m_input.buttonDown)
            return;
        // The hover is brought up to the press point first, so a press without a preceding move
        // still rolls over what is under it.
        updateHover();
        if (down) {
            m_input.buttonDown = true;
            broadcastClipEvent(ce::kMouseDown);
            tellListeners("Mouse", "onMouseDown", {});
            // Picked again after the mouse-down scripts, which may have changed the stage; the
            // focus is given before the press event runs.
            DisplayObject *hit = pickAt(m_input.x, m_input.y);
            clickFocus(hit);
            if (hit && hit->kind() == DisplayKind::EditText)
                hit = nullptr;
            if (hit && hit != m_input.over) {
                m_input.over = hit;
                buttonEvent(hit, kRollOver);
            }
            m_input.pressed = hit;
            m_input.pressedInside = hit != nullptr;
            if (hit) {
                showButtonState(hit);
                buttonEvent(hit, kPress);
            }
        } else {
            m_input.buttonDown = false;
            broadcastClipEvent(ce::kMouseUp);
            tellListeners("Mouse", "onMouseUp", {});
            // The press is cleared before the release events, so the state shown and the hover
            // update afterwards see no press.
            DisplayObject *p = std::exchange(m_input.pressed, nullptr);
            if (p && !p->removed()) {
                const bool inside = m_input.pressedInside;
                m_input.over = inside ? p : nullptr;
                showButtonState(p);
                buttonEvent(p, inside ? kRelease : kReleaseOutside);
            }
            // After a release outside, this lets the object now under the pointer roll over.
            updateHover();
        }
    });
}

// Listeners get the raw delta and the object under the pointer (or null).
void Player::mouseWheel(int delta) {
    if (!m_root || m_halted || delta == 0)
        return;
    guardedCall([&] {
        DisplayObject *hit = pickAt(m_input.x, m_input.y);
        tellListeners("Mouse", "onMouseWheel", {Value(delta), scriptValue(hit)});
        // A field under the pointer scrolls by a line a notch.
        if (auto *field = dynamic_cast<EditText *>(hit); field && field->mouseWheelEnabled) {
            // A positive delta scrolls up. Delta 3 gives -1, delta 1 still gives -1, delta -6
            // gives +2; the result is kept between 1 and maxScroll (at least 1).
            const int lines = delta > 0 ? -std::max(1, delta / 3) : std::max(1, -delta / 3);
            field->scroll = std::clamp(field->scroll + lines, 1, std::max(1, field->maxScroll()));
            markChanged();
        }
    });
}

// While a press lasts the pressed object decides the cursor, even with the pointer off it. An
// undefined useHandCursor converts to false and gives the arrow.
Cursor Player::cursor() {
    if (!pointerShown)
        return Cursor::Hidden;
    if (!m_root)
        return Cursor::Arrow;
    Cursor c = Cursor::Arrow;
    guardedCall([&] {
        DisplayObject *o = m_input.pressed ? m_input.pressed : pickAt(m_input.x, m_input.y);
        if (!o)
            return;
        if (auto *field = dynamic_cast<EditText *>(o)) {
            c = field->input || field->selectable ? Cursor::IBeam : Cursor::Arrow;
            return;
        }
        c = m_vm->toBoolean(m_vm->getMember(scriptValue(o), "useHandCursor")) ? Cursor::Hand : Cursor::Arrow;
    });
    return c;
}

// Gives the pointer in o's local space in pixels: a local x of 205.4 twips rounds to 205 and gives
// 10.25. A singular transform gives 0.
Value Player::mouseIn(const DisplayObject *o, bool vertical) const {
    Transform m = globalTransform(o);
    double x, y;
    if (!toLocal(m, m_input.x, m_input.y, x, y))
        return Value(0);
    // The player gives whole twips.
    return Value(std::round(vertical ? y : x) / 20.0);
}

// ---------------------------------------------------------------------------------------------
// Dragging

void Player::startDrag(DisplayObject *o, bool lockCenter, const double *bounds) {
    // An object without a parent cannot be dragged. The offset keeps the point grabbed under the
    // pointer; with lockCenter the object's origin jumps to the pointer instead.
    if (!o || !o->parent())
        return;
    m_input.dragged = m_input.lastDragged = o;
    double px, py;
    toLocal(globalTransform(o->parent()), m_input.x, m_input.y, px, py);
    if (lockCenter) {
        m_input.dragDx = m_input.dragDy = 0;
    } else {
        m_input.dragDx = o->transform().tx - px;
        m_input.dragDy = o->transform().ty - py;
    }
    // Bounds come in pixels in the parent's space, in either order; they are sorted and kept in
    // twips to match the transform.
    m_input.dragBounded = bounds != nullptr;
    if (bounds) {
        m_input.dragX0 = std::min(bounds[0], bounds[2]) * 20;
        m_input.dragX1 = std::max(bounds[0], bounds[2]) * 20;
        m_input.dragY0 = std::min(bounds[1], bounds[3]) * 20;
        m_input.dragY1 = std::max(bounds[1], bounds[3]) * 20;
    }
    // Moves the object at once to where the pointer is.
    updateDrag();
}

// The drop target is taken at the moment of release; lastDragged keeps the object after the drag
// ends.
void Player::stopDrag() {
    if (m_input.dragged && !m_input.dragged->removed())
        m_input.dropTarget = dropTargetOf(m_input.dragged);
    m_input.dragged = nullptr;
}

// The script-facing form turns the stage object back into its display object and starts the drag.
void Player::startDrag(avm1::Interpreter &, avm1::StageObject *target, bool lockCenter,
                       const double *bounds) {
    startDrag(dynamic_cast<DisplayObject *>(static_cast<Object *>(target)), lockCenter, bounds);
}

void Player::stopDrag(avm1::Interpreter &) {
    stopDrag();
}

// Move-assigning a fresh InputState clears hover, press, drag, keys and focus flags together; the
// three host hooks are moved over first so they survive.
void Player::resetInput() {
    // The host's hooks stay; what the last movie had under the pointer goes.
    InputState fresh;
    fresh.readClipboard = std::move(m_input.readClipboard);
    fresh.writeClipboard = std::move(m_input.writeClipboard);
    fresh.hitTest = std::move(m_input.hitTest);
    m_input = std::move(fresh);
}

// Empty string when nothing is under the pointer or the hit is the root, which has no parent.
std::string Player::dropTargetOf(DisplayObject *dragged) {
    // The topmost clip under the pointer whose drawing is there, other than the one dragged.
    std::function<DisplayObject *(DisplayObject *, int)> find = [&](DisplayObject *o,
                                                                    int nesting) -> DisplayObject * {
        // The dragged object and everything inside it are skipped, so an object is never its own
        // drop target.
        auto *clip = dynamic_cast<MovieClip *>(o);
        if (!clip || o == dragged || o->removed() || !o->visible() || nesting > kMaxClipNesting)
            return nullptr;
        const auto &children = clip->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            DisplayObject *child = it->second;
            if (child == dragged || child->clipDepth())
                continue;
            // Timelines are searched inside first, so the deepest clip wins; a drawn child that is
            // hit makes its parent clip the target.
            if (child->isTimeline()) {
                if (DisplayObject *hit = find(child, nesting + 1))
                    return hit;
            } else if (child->visible() && objectHit(child, m_input.x, m_input.y)) {
                return clip;
            }
        }
        return nullptr;
    };
    DisplayObject *hit = find(m_root, 0);
    return hit && hit->parent() ? hit->slashPath() : std::string();
}

void Player::updateDrag() {
    // Called after every pointer change and after each frame; it does nothing while no drag is on.
    DisplayObject *o = m_input.dragged;
    if (!o)
        return;
    // A removed or orphaned object ends the drag without a drop target.
    if (o->removed() || !o->parent()) {
        m_input.dragged = nullptr;
        return;
    }
    double px, py;
    if (!toLocal(globalTransform(o->parent()), m_input.x, m_input.y, px, py))
        return;
    double x = px + m_input.dragDx, y = py + m_input.dragDy;
    if (m_input.dragBounded) {
        x = std::clamp(x, m_input.dragX0, m_input.dragX1);
        y = std::clamp(y, m_input.dragY0, m_input.dragY1);
    }
    // Positions are whole twips: px = 1000.7 with dragDx = -50 gives 950.7, which truncates to
    // 950.
    x = std::trunc(x);
    y = std::trunc(y);
    // Only a real change marks the stage changed; scriptTransformed is set as when a script moves
    // the object.
    if (x != o->m_transform.tx || y != o->m_transform.ty) {
        o->m_transform.tx = x;
        o->m_transform.ty = y;
        o->scriptTransformed = true;
        markChanged();
    }
    // The drop target is recomputed on every update, even when the object did not move.
    m_input.dropTarget = dropTargetOf(o);
}

// ---------------------------------------------------------------------------------------------
// Focus

void Player::moveFocus(DisplayObject *d, bool byKey) {
    // The object Tab gives the focus (or nothing, when the window loses it) is the one the
    // pointer counts as over: it rolls over, and the one before rolls out.

    if (byKey && m_input.over != d && !m_input.buttonDown) {
        // Only key moves (and the window losing focus) move the hover, and not while a mouse
        // button is held; text fields get no roll events, though the hover still points at them.
        DisplayObject *old = std::exchange(m_input.over, d);
        if (old && old->kind() != DisplayKind::EditText) {
            showButtonState(old);
            buttonEvent(old, kRollOut);
        }
        if (d && d->kind() != DisplayKind::EditText) {
            showButtonState(d);
            buttonEvent(d, kRollOver);
        }
    }
    DisplayObject *old = focused();
    // Remembered for focusRectangle, which draws only for a focus given by key.
    m_input.focusByKey = byKey && d;
    if (old != d) {
        // The field that loses the focus drops its selection (-1 on both ends).
        if (auto *field = dynamic_cast<EditText *>(old))
            field->selBegin = field->selEnd = -1;
        // Order of calls: onKillFocus on the old object with the new one, then the focus moves,
        // then onSetFocus on the new one with the old, then the Selection listeners get onSetFocus
        // with both.
        if (old) {
            const Value next[] = {scriptValue(d)};
            m_vm->callMethod(scriptValue(old), "onKillFocus", next);
        }
        setFocus(d);
        if (d) {
            const Value previous[] = {scriptValue(old)};
            m_vm->callMethod(scriptValue(d), "onSetFocus", previous);
        }
        const Value message[] = {Value("onSetFocus"), scriptValue(old), scriptValue(d)};
        if (m_selection)
            avm1::broadcastMessage(*m_vm, Value(m_selection), message);
    }
    // A field that takes typing has all its text selected when it gets the focus.
    if (auto *field = dynamic_cast<EditText *>(focused()); field && field->input) {
        field->selBegin = 0;
        field->selEnd = int(field->textLength());
    }
    runQueue();
}

// A press on anything but a selectable field clears the focus.
void Player::clickFocus(DisplayObject *hit) {
    // A press gives the focus to a selectable field under the pointer and takes it from
    // whatever had it otherwise.
    DisplayObject *target = nullptr;
    if (auto *field = dynamic_cast<EditText *>(hit); field && field->selectable)
        target = field;
    moveFocus(target, false);
    // The caret goes where the press was; without a layout of glyphs here, after the text.
    if (auto *field = dynamic_cast<EditText *>(target); field && field == focused())
        field->selBegin = field->selEnd = int(field->textLength());
}

// A defined tabEnabled replaces the default: input fields and buttons default to in, clips to in
// only when they act as buttons or have a tabIndex. A field that is not input, and the root, are
// never in.
bool Player::tabbable(DisplayObject *o) {
    const Value self = scriptValue(o);
    const Value tabEnabled = m_vm->getMember(self, "tabEnabled");
    auto enabledOr = [&](bool byDefault) {
        return tabEnabled.isUndefined() ? byDefault : m_vm->toBoolean(tabEnabled);
    };
    // Only fields that take typing are in the order; buttons are unless they say otherwise.
    if (auto *field = dynamic_cast<EditText *>(o))
        return field->input && enabledOr(true);
    if (o->kind() == DisplayKind::Button)
        return enabledOr(true);
    auto *clip = dynamic_cast<MovieClip *>(o);
    if (!clip || !clip->parent())
        return false;
    return enabledOr(isButtonMode(clip) || !m_vm->getMember(self, "tabIndex").isUndefined());
}

// Pre-order walk: a parent comes before its children, children in rising depth. A button's
// children and the children of a clip whose tabChildren is defined and false are left out.
void Player::collectTabbable(DisplayObject *o, std::vector<DisplayObject *> &out, int nesting) {
    if (!o || o->removed() || !o->visible() || nesting > kMaxClipNesting)
        return;
    if (tabbable(o))
        out.push_back(o);
    auto *clip = dynamic_cast<MovieClip *>(o);
    if (!clip || o->kind() == DisplayKind::Button)
        return;
    const Value tabChildren = m_vm->getMember(scriptValue(o), "tabChildren");
    if (!tabChildren.isUndefined() && !m_vm->toBoolean(tabChildren))
        return;
    // The walk goes over a snapshot of the children, so changes to the child list during the walk
    // do not affect this iteration.
    std::vector<DisplayObject *> children;
    for (const auto &[depth, child] : clip->children())
        children.push_back(child);
    for (DisplayObject *child : children)
        collectTabbable(child, out, nesting + 1);
}

// Recomputed on every call from the current stage and script members.
std::vector<DisplayObject *> Player::tabOrder() {
    std::vector<DisplayObject *> all;
    collectTabbable(m_root, all, 0);
    // Objects with a tab index make the order by it, and only they take part.
    std::vector<std::pair<double, DisplayObject *>> indexed;
    for (DisplayObject *o : all) {
        const Value i = m_vm->getMember(scriptValue(o), "tabIndex");
        if (i.isUndefined() || i.isNull())
            continue;
        // -1 is the player's "no index"; any other whole number, below zero too, places it.
        const double n = m_vm->toNumber(i);
        // NaN and values that convert to -1 are left out. The stable sort keeps the tree order for
        // equal indexes.
        if (!std::isnan(n) && m_vm->toInt32(i) != -1)
            indexed.push_back({n, o});
    }
    if (!indexed.empty()) {
        std::stable_sort(indexed.begin(), indexed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<DisplayObject *> out;
        for (const auto &[n, o] : indexed)
            out.push_back(o);
        return out;
    }
    // Otherwise the order follows the stage: by 6 y + x of each object's top left corner, in
    // twips, so that rows read left to right even when they are not quite level; of objects at
    // the same value only the first takes part.
    std::vector<std::pair<long long, DisplayObject *>> keyed;
    for (DisplayObject *o : all) {
        double x0, y0, x1, y1;
        focusBounds(o, x0, y0, x1, y1);
        // Key = 6 * y0 + x0 in twips. An object at y0 = 100, x0 = 50 gets 650 and comes before one
        // at y0 = 90, x0 = 200 with 740, though it sits 10 twips lower.
        keyed.push_back({static_cast<long long>(y0) * 6 + static_cast<long long>(x0), o});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<DisplayObject *> out;
    // The list is sorted, so equal keys sit together and only the first in tree order is kept.
    for (std::size_t i = 0; i < keyed.size(); ++i)
        if (i == 0 || keyed[i].first != keyed[i - 1].first)
            out.push_back(keyed[i].second);
    return out;
}

// Gives the global axis-aligned box of all four corners of each local box mapped by the transform.
void Player::focusBounds(const DisplayObject *o, double &x0, double &y0, double &x1, double &y1) const {
    // A button is outlined by its hit frame, which does not change as its states do.
    x0 = y0 = 1e18;
    x1 = y1 = -1e18;
    const Transform m = globalTransform(o);
    auto add = [&](const Transform &t, double ax, double ay, double bx, double by) {
        double px[4], py[4];
        t.map(ax, ay, px[0], py[0]);
        t.map(bx, ay, px[1], py[1]);
        t.map(ax, by, px[2], py[2]);
        t.map(bx, by, px[3], py[3]);
        x0 = std::min({x0, px[0], px[1], px[2], px[3]});
        x1 = std::max({x1, px[0], px[1], px[2], px[3]});
        y0 = std::min({y0, py[0], py[1], py[2], py[3]});
        y1 = std::max({y1, py[0], py[1], py[2], py[3]});
    };
    // Only the button's hit records with non-empty character bounds count, each under the button's
    // global transform composed with the record matrix.
    if (o->kind() == DisplayKind::Button && o->character() && o->character()->button) {
        const MovieDef *def = static_cast<const Button *>(o)->movieDef();
        for (const format::ButtonRecord &r : o->character()->button->records) {
            const Character *c = def ? def->character(r.characterId) : nullptr;
            if (!r.stateHitTest || !c || c->bounds.xMin > c->bounds.xMax)
                continue;
            add(m * Transform::fromFormat(r.matrix), c->bounds.xMin, c->bounds.yMin, c->bounds.xMax,
                c->bounds.yMax);
        }
    } else {
        double a0, b0, a1, b1;
        o->localBounds(a0, b0, a1, b1);
        if (a0 <= a1)
            add(m, a0, b0, a1, b1);
    }
    // With nothing to outline, the box shrinks to the object's global origin.
    if (x0 > x1) {
        x0 = x1 = m.tx;
        y0 = y1 = m.ty;
    }
}

// Returns false when no box should be drawn, including when the box is a single point.
bool Player::focusRectangle(double &x0, double &y0, double &x1, double &y1) const {
    const DisplayObject *f = focused();
    // Fields show their caret instead; a clip may turn the rectangle off (_focusrect).
    if (!f || !m_input.focusByKey || f->kind() == DisplayKind::EditText)
        return false;
    // From version 6 an object's own setting (when not negative) decides; otherwise the
    // player-wide focusRect does.
    const bool shown = f->ownFocusRect >= 0 && version() >= 6 ? f->ownFocusRect != 0 : focusRect;
    if (!shown)
        return false;
    focusBounds(f, x0, y0, x1, y1);
    return x0 < x1 || y0 < y1;
}

// Moves through the order with wrap-around: with [A, B, C], forward from C gives A and backward
// from A gives C. A focus outside the order goes to the first (or, backwards, the last).
void Player::tabFocus(bool backwards) {
    const std::vector<DisplayObject *> order = tabOrder();
    if (order.empty())
        return;
    DisplayObject *current = focused();
    auto it = std::find(order.begin(), order.end(), current);
    DisplayObject *next = nullptr;
    if (it == order.end())
        next = backwards ? order.back() : order.front();
    else if (backwards)
        next = it == order.begin() ? order.back() : *(it - 1);
    else
        next = it + 1 == order.end() ? order.front() : *(it + 1);
    moveFocus(next, true);
}

// ---------------------------------------------------------------------------------------------
// Keys

bool Player::keyPressAction(int key) {
    // Key 0 is the "no key" of buttonKeyOf, so it never matches.
    if (key <= 0)
        return false;
    bool handled = false;
    // Every button and clip on the stage that waits for the key.
    std::function<void(DisplayObject *, int)> walk = [&](DisplayObject *o, int nesting) {
        auto *clip = dynamic_cast<MovieClip *>(o);
        if (!clip || o->removed() || nesting > kMaxClipNesting)
            return;
        if (o->kind() == DisplayKind::Button) {
            const ButtonDef *def = o->character() ? o->character()->button.get() : nullptr;
            if (!def || !scriptEnabled(o))
                return;
            // A disabled button is skipped, and its actions run in the timeline that holds it.
            MovieClip *owner = o->parent() ? o->parent() : m_root;
            for (const ButtonDef::Action &a : def->actions)
                if (!handled && (a.conditions >> bc::kKeyPressShift) == key) {
                    queueCode(owner, a.code);
                    handled = true;
                }
            return;
        }
        for (const ClipEventHandler &h : clip->events)
            if (!handled && (h.flags & ce::kKeyPress) && h.keyCode == key) {
                queueCode(clip, h.code);
                handled = true;
            }
        std::vector<DisplayObject *> children;
        for (const auto &[depth, child] : clip->children())
            children.push_back(child);
        for (DisplayObject *child : children)
            if (!handled)
                walk(child, nesting + 1);
    };
    for (auto it = m_levels.rbegin(); it != m_levels.rend(); ++it)
        walk(it->second, 0);
    walk(m_root, 0);
    runQueue();
    return handled;
}

void Player::keyEvent(const KeyInput &key, bool down) {
    if (!m_root || m_halted)
        return;
    guardedCall([&] {
        // The key table holds 256 entries, so the code is clamped before indexing; lastCode keeps
        // the code as given.
        const std::size_t code = std::size_t(std::clamp(key.code, 0, 255));
        pressKey(code, down);
        m_input.lastCode = key.code;
        m_input.lastAscii = key.ascii;
        // Order on each key: key table, clip events, the focused object's own method (version 6
        // and up, not for fields), then Key listeners. The rest runs on presses only.
        broadcastClipEvent(down ? ce::kKeyDown : ce::kKeyUp);
        DisplayObject *f = focused();
        if (f && f->kind() != DisplayKind::EditText && version() >= 6) {
            const Value self = scriptValue(f);
            const Value fn = m_vm->getMember(self, down ? "onKeyDown" : "onKeyUp");
            if (isFunction(fn))
                m_vm->call(fn, self, {});
            runQueue();
        }
        tellListeners("Key", down ? "onKeyDown" : "onKeyUp", {});
        if (!down)
            return;
        // Tab moves the focus while anything can take it; else buttons may wait for it.
        if (key.code == 9 && !tabOrder().empty()) {
            tabFocus(m_input.keys[16]);
            return;
        }
        if (keyPressAction(buttonKeyOf(key.code)))
            return;
        // The space bar presses the button that has the focus.
        f = focused();
        if (key.code == 32 && f && f->kind() != DisplayKind::EditText && !f->removed()) {
            // Space gives the focused object a press and release at once, with no rollover.
            buttonEvent(f, kPress);
            buttonEvent(f, kRelease);
        }
    });
}

bool Player::isKeyDown(int code) const {
    // Codes outside 0..255 read as not held.
    return code >= 0 && code < 256 && m_input.keys[std::size_t(code)];
}

bool Player::isKeyToggled(int code) const {
    // Codes outside 0..255 read as not toggled.
    return code >= 0 && code < 256 && m_input.toggled[std::size_t(code)];
}

// Callers must pass a code below 256: keyEvent clamps, the mouse passes 1, 2 or 4.
void Player::pressKey(std::size_t code, bool down) {
    // Every press of a key, or of a mouse button (codes 1, 2 and 4), turns its toggle over.
    if (down && !m_input.keys[code])
        m_input.toggled.flip(code);
    m_input.keys[code] = down;
}

// ---------------------------------------------------------------------------------------------
// Typing

void Player::textInput(char32_t c) {
    if (!m_root || m_halted)
        return;
    guardedCall([&] {
        // A printable ASCII character first goes to keyPress actions; when one takes it, nothing
        // is typed.
        if (c >= 32 && c < 127 && keyPressAction(int(c)))
            return;
        auto *field = dynamic_cast<EditText *>(focused());
        // Control characters and DEL are never typed; the editing keys reach the field through
        // textCommand.
        if (!field || !field->input || c < 32 || c == 127)
            return;
        std::u16string s;
        if (c < 0x10000) {
            s.push_back(char16_t(c));
        } else {
            // Characters above U+FFFF go in as a surrogate pair: U+1F600 gives 0xF600 after the
            // subtraction, a high unit of 0xD800 + 0x3D = 0xD83D and a low unit of 0xDC00 + 0x200
            // = 0xDE00.
            s.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            s.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        typeInto(field, s);
    });
}

// The typed text replaces the selection, whose ends may come in either order or beyond the text
// and are sorted and clamped first.
void Player::typeInto(EditText *field, std::u16string s) {
    s = restrictText(field->restrict, s);
    const std::size_t len = field->textLength();
    std::size_t b = std::size_t(std::clamp(std::min(field->selBegin, field->selEnd), 0, int(len)));
    std::size_t e = std::size_t(std::clamp(std::max(field->selBegin, field->selEnd), 0, int(len)));
    // Room is maxChars minus the text kept outside the selection: maxChars 10, length 8 and 2
    // characters selected leave 10 - 6 = 4; anything beyond is cut off.
    if (field->maxChars > 0) {
        const std::size_t room =
            std::size_t(field->maxChars) > len - (e - b) ? std::size_t(field->maxChars) - (len - (e - b)) : 0;
        if (s.size() > room)
            s.resize(room);
    }
    // Text that restrict or maxChars removed entirely still deletes a non-empty selection.
    if (s.empty() && b == e)
        return;
    field->replaceText(b, e, s);
    // The caret lands just after the inserted text, with nothing selected.
    field->selBegin = field->selEnd = int(b + s.size());
    fieldChanged(field);
}

// The field's onChanged gets the field as its argument; the _listeners broadcast happens only when
// that member is an object.
void Player::fieldChanged(EditText *field) {
    markChanged();
    const Value self = scriptValue(field);
    const Value args[] = {self};
    const Value fn = m_vm->getMember(self, "onChanged");
    if (isFunction(fn))
        m_vm->call(fn, self, args);
    if (m_vm->getMember(self, "_listeners").isObject()) {
        const Value message[] = {Value("onChanged"), self};
        avm1::broadcastMessage(*m_vm, self, message);
    }
    runQueue();
}

void Player::textCommand(TextCommand c) {
    if (!m_root || m_halted)
        return;
    guardedCall([&] {
        auto *field = dynamic_cast<EditText *>(focused());
        if (!field)
            return;
        const int len = int(field->textLength());
        // b and e are references, so the clamping and each case below write the field's selection
        // directly; b is the fixed end and e the moving one.
        int &b = field->selBegin, &e = field->selEnd;
        b = std::clamp(b, 0, len);
        e = std::clamp(e, 0, len);
        const int lo = std::min(b, e), hi = std::max(b, e);
        auto selected = [&] {
            const std::u16string u = avm1::toUtf16(field->shownText());
            return avm1::fromUtf16(u.substr(std::size_t(lo), std::size_t(hi - lo)));
        };
        switch (c) {
        case TextCommand::MoveLeft:
            // With a selection, Left and Right collapse it to its start or end without moving
            // further.
            b = e = lo == hi ? std::max(0, e - 1) : lo;
            break;
        case TextCommand::MoveRight:
            b = e = lo == hi ? std::min(len, e + 1) : hi;
            break;
        case TextCommand::SelectLeft:
            e = std::max(0, e - 1);
            break;
        case TextCommand::SelectRight:
            e = std::min(len, e + 1);
            break;
        // The line and up/down moves go to the start or end of the whole text.
        case TextCommand::MoveLineStart:
        case TextCommand::MoveTextStart:
        case TextCommand::MoveUp:
            b = e = 0;
            break;
        case TextCommand::MoveLineEnd:
        case TextCommand::MoveTextEnd:
        case TextCommand::MoveDown:
            b = e = len;
            break;
        case TextCommand::SelectLineStart:
            e = 0;
            break;
        case TextCommand::SelectLineEnd:
            e = len;
            break;
        case TextCommand::SelectAll:
            b = 0;
            e = len;
            break;
        case TextCommand::Copy:
        case TextCommand::Cut:
            // A password field gives nothing away.
            if (field->password || lo == hi)
                break;
            if (m_input.writeClipboard)
                m_input.writeClipboard(selected());
            if (c == TextCommand::Cut && field->input) {
                field->replaceText(std::size_t(lo), std::size_t(hi), u"");
                b = e = lo;
                fieldChanged(field);
            }
            break;
        case TextCommand::Paste:
            if (field->input && m_input.readClipboard) {
                std::u16string s = avm1::toUtf16(m_input.readClipboard());
                // An empty clipboard pastes nothing, not even over the selection.
                if (s.empty())
                    break;
                // A single-line field drops line breaks; a multiline field keeps them as CR.
                if (!field->multiline)
                    std::erase_if(s, [](char16_t ch) { return ch == '\r' || ch == '\n'; });
                else
                    std::replace(s.begin(), s.end(), u'\n', u'\r');
                typeInto(field, s);
            }
            break;
        case TextCommand::Backspace:
        case TextCommand::Delete:
            if (!field->input)
                break;
            if (lo != hi) {
                field->replaceText(std::size_t(lo), std::size_t(hi), u"");
                b = e = lo;
            } else if (c == TextCommand::Backspace && lo > 0) {
                field->replaceText(std::size_t(lo - 1), std::size_t(lo), u"");
                b = e = lo - 1;
            } else if (c == TextCommand::Delete && lo < len) {
                // Delete removes the character after the caret and leaves the caret where it is.
                field->replaceText(std::size_t(lo), std::size_t(lo + 1), u"");
            } else {
                break;
            }
            fieldChanged(field);
            break;
        case TextCommand::Enter:
            if (field->input && field->multiline)
                typeInto(field, u"\r");
            break;
        }
        // The stage is marked changed after every command, even one that changed nothing.
        markChanged();
    });
}

void Player::windowFocus(bool gained) {
    if (!m_root || m_halted)
        return;
    guardedCall([&] {
        // Losing the window goes through moveFocus as a key move, so the focused object loses the
        // focus and whatever was hovered rolls out; gaining it moves no focus.
        m_input.windowFocused = gained;
        // The focus goes with the window's, and what had it rolls out.
        if (!gained)
            moveFocus(nullptr, true);
    });
}

void Player::inputAfterFrame() {
    // With the pointer outside the stage and no drag there is nothing to bring up to date.
    if (!m_input.pointerIn && !m_input.dragged)
        return;
    updateDrag();
    // Marks this hover check as one with a still pointer, so updateHover keeps a visible hovered
    // object, and clears the mark afterwards so pointer events count as moves.
    g_pointerStill = true;
    updateHover();
    g_pointerStill = false;
}

} // namespace swf::display
