/*
 * Implements a movie clip display object: its children are kept keyed by depth, and the commands
 * of its timeline's frames (placements, removals, actions, init actions, background and sounds)
 * are applied to them as the clip moves between frames. A forward jump replays each frame's
 * commands from the current frame on, running scripts only on the target frame. A backward jump
 * merges every placement from frame 1 up to the target and reconciles that with the current
 * children. advanceFrame drives playback each tick and follows a streaming sound when the sink
 * reports how far it has got. Clips created along the way are collected and handed to the player,
 * which runs their first frames after the commands that made them.
 */
#include "swf/display/movieclip.h"

#include "swf/avm1/classes/members.h"
#include "swf/avm1/names.h"
#include "swf/display/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace swf::display {

using avm1::iequals;
using avm1::Value;

namespace {
// Grows the accumulated box (x0,y0)-(x1,y1) to include (a0,b0)-(a1,b1). A box whose left edge
// exceeds its right counts as empty: an empty incoming box is ignored, and an empty accumulator is
// replaced outright rather than merged.
void unionRect(double &x0, double &y0, double &x1, double &y1, double a0, double b0, double a1, double b1) {
    if (a0 > a1)
        return;
    if (x0 > x1) {
        x0 = a0;
        y0 = b0;
        x1 = a1;
        y1 = b1;
        return;
    }
    x0 = std::min(x0, a0);
    y0 = std::min(y0, b0);
    x1 = std::max(x1, a1);
    y1 = std::max(y1, b1);
}
} // namespace

// Each clip takes its own sound timeline from the player, which its streaming sound is later
// played and stopped on.
MovieClip::MovieClip(Player &player, const Character *character, const TimelineDef *timeline,
                     avm1::Object *proto)
    : DisplayObject(player, DisplayKind::MovieClip, character, proto), m_timeline(timeline),
      m_soundTimeline(player.newSoundTimeline()) {}

// Returns the first match in depth order. Unnamed and non-scriptable children are never found;
// names compare exactly when caseSensitive() holds and through namesEqual otherwise.
avm1::StageObject *MovieClip::childByName(std::string_view name) const {
    bool cs = caseSensitive();
    DisplayObject *found = nullptr;
    for (const auto &[depth, child] : m_children) {
        if (child->m_name.empty())
            continue;
        if (!child->isScriptable())
            continue;
        if (cs ? child->m_name == name : avm1::namesEqual(child->m_name, name)) {
            found = child;
            break;
        }
    }
    return found ? found->scriptView() : nullptr;
}

// Lists the same children childByName can find, in depth order; two children with one name give
// that name twice.
void MovieClip::specialKeys(std::vector<std::string> &out) const {
    for (const auto &[depth, child] : m_children)
        if (!child->m_name.empty() && child->isScriptable())
            out.push_back(child->m_name);
}

bool MovieClip::getSpecial(avm1::Interpreter &vm, std::string_view name, Value &out) {
    // Only _lockroot is handled here, matched without regard to case; every other name goes to
    // DisplayObject.
    if (iequals(name, "_lockroot")) {
        out = Value(m_lockRoot);
        return true;
    }
    return DisplayObject::getSpecial(vm, name, out);
}

bool MovieClip::setSpecial(avm1::Interpreter &vm, std::string_view name, const Value &v) {
    if (iequals(name, "_lockroot")) {
        // Any value is accepted and converted with the interpreter's own boolean rules.
        m_lockRoot = vm.toBoolean(v);
        return true;
    }
    return DisplayObject::setSpecial(vm, name, v);
}

bool MovieClip::hasSpecial(std::string_view name) const {
    return iequals(name, "_lockroot") || DisplayObject::hasSpecial(name);
}

// Children are marked so they stay alive as long as this clip is reachable, even when no script
// refers to them.
void MovieClip::markChildren(avm1::Heap &heap) {
    DisplayObject::markChildren(heap);
    for (const auto &[depth, child] : m_children)
        heap.mark(static_cast<avm1::Object *>(child));
}

// The box starts empty as (1,1)-(0,0), so a clip with no children and no drawing returns a box
// with x0 > x1.
void MovieClip::localBounds(double &x0, double &y0, double &x1, double &y1) const {
    x0 = y0 = 1;
    x1 = y1 = 0;
    for (const auto &[depth, child] : m_children) {
        double a0, b0, a1, b1;
        child->boundsInParent(a0, b0, a1, b1);
        unionRect(x0, y0, x1, y1, a0, b0, a1, b1);
    }
    if (!drawing.empty()) {
        // What the lines and curves cover, from the pen's place to their ends and through a
        // curve's turning points; a stroke reaches half the line's thickness further (a hairline
        // and no line reach nothing). A move alone draws nothing.
        double half = 0, px = 0, py = 0;
        auto cover = [&](double x, double y) {
            // Drawing coordinates are in pixels and are multiplied by 20 to give twips; half is
            // already in twips.
            unionRect(x0, y0, x1, y1, x * 20 - half, y * 20 - half, x * 20 + half, y * 20 + half);
        };
        for (const DrawCommand &d : drawing) {
            switch (d.kind) {
            case DrawCommand::LineStyle:
                // The width is capped at 255 pixels, and times 10 is half of it in twips: a width
                // of 4 gives half = 40 twips, or 2 pixels on each side.
                half = d.width > 0 ? std::min(d.width, 255.0) * 10 : 0;
                break;
            case DrawCommand::CurveTo:
                // The extreme of a quadratic along each axis, where it lies within the curve.
                for (int axis = 0; axis < 2; ++axis) {
                    const double a = axis ? py : px, c = axis ? d.cy : d.cx, b = axis ? d.y : d.x;
                    // Setting the derivative of the quadratic to zero gives t = (a - c) / (a - 2c
                    // + b). For a = 0, c = 10 and b = 0 that is t = 0.5, and the curve peaks at
                    // 0.25*0 + 0.5*10 + 0.25*0 = 5. A zero denominator means the axis has no
                    // turning point.
                    const double den = a - 2 * c + b;
                    if (den == 0)
                        continue;
                    const double t = (a - c) / den;
                    if (t > 0 && t < 1) {
                        const double u = 1 - t;
                        const double qx = u * u * px + 2 * u * t * d.cx + t * t * d.x;
                        const double qy = u * u * py + 2 * u * t * d.cy + t * t * d.y;
                        cover(qx, qy);
                    }
                }
                // A curve then covers its start and end like a line, and moves the pen like a
                // MoveTo.
                [[fallthrough]];
            case DrawCommand::LineTo:
                cover(px, py);
                cover(d.x, d.y);
                [[fallthrough]];
            case DrawCommand::MoveTo:
                px = d.x;
                py = d.y;
                break;
            default:
                break;
            }
        }
    }
}

// Script depth 0 maps to 16384 and -16384 maps to 0. The sum is taken in 64 bits so a script depth
// near INT32_MAX is capped rather than overflowing.
int depthFromScript(std::int32_t scriptDepth) {
    return static_cast<int>(std::min<std::int64_t>(std::int64_t(scriptDepth) + 16384, INT32_MAX));
}

double depthToScript(int depth) {
    return double(depth) - 16384;
}

// Walks from this clip up through its ancestors. It refuses once the count reaches
// kMaxClipNesting, and it refuses a non-shape character that this clip or an ancestor was built
// from, since the sprite would then contain itself. A null character passes the second test.
bool MovieClip::canHold(const Character *c) const {
    int level = 0;
    for (const MovieClip *p = this; p; p = p->parent()) {
        if (++level >= kMaxClipNesting)
            return false;
        if (c && c->kind != CharacterKind::Shape && p->character() == c)
            return false;
    }
    return true;
}

// Parent and depth are set before insertion, and eraseChild later relies on m_depth to find the
// entry again.
void MovieClip::insertChild(int depth, DisplayObject *child) {
    child->m_parent = this;
    child->m_depth = depth;
    m_children.emplace_hint(m_children.lower_bound(depth), depth, child);
}

// Several objects can share one depth after joinChild, so only the entry holding this exact
// pointer is removed. A child that is not found is left alone.
void MovieClip::eraseChild(DisplayObject *child) {
    auto [first, last] = m_children.equal_range(child->m_depth);
    for (auto it = first; it != last; ++it)
        if (it->second == child) {
            m_children.erase(it);
            return;
        }
}

// Any other object at the depth is removed first. m_placedName records the name the child had when
// it was placed.
void MovieClip::placeChild(DisplayObject *child, int depth) {
    DisplayObject *existing = childAt(depth);
    if (existing == child)
        return;
    if (existing)
        removeChildAt(depth);
    child->m_placedName = child->m_name;
    insertChild(depth, child);
    m_player.markChanged();
}

// Unlike placeChild, it leaves whatever already sits at the depth in place, so both objects share
// it.
void MovieClip::joinChild(DisplayObject *child, int depth) {
    child->m_placedName = child->m_name;
    insertChild(depth, child);
    m_player.markChanged();
}

// When several objects share the depth, the first entry among them is returned.
DisplayObject *MovieClip::childAt(int depth) const {
    auto it = m_children.lower_bound(depth);
    return it == m_children.end() || it->first != depth ? nullptr : it->second;
}

namespace {
void markRemoved(Player &player, DisplayObject *o) {
    if (auto *clip = dynamic_cast<MovieClip *>(o))
        for (const auto &[d, c] : clip->children())
            markRemoved(player, c);
}
} // namespace

void MovieClip::removeChildAt(int depth) {
    if (DisplayObject *child = childAt(depth))
        removeChild(child);
}

// Non-children and already removed children are ignored.
void MovieClip::removeChild(DisplayObject *child) {
    if (child->parent() != this || child->removed())
        return;
    const int depth = child->m_depth;
    eraseChild(child);
    // A clip that runs script as it unloads stays reachable until then, moved below every depth
    // a timeline or script can use.
    const int below = 16384 - 32769 - (depth - 16384);
    if (depth >= 0 && m_player.hasUnloadHandler(child) && !childAt(below)) {
        child->m_unloadPending = true;
        insertChild(below, child);
    }
    m_player.queueUnload(child);
    m_player.markChanged();
}

// Both objects are taken out before either is reinserted, so neither lands next to the other at
// one depth. A missing side simply moves the other object across.
void MovieClip::swapChildren(int depthA, int depthB) {
    DisplayObject *a = childAt(depthA);
    DisplayObject *b = childAt(depthB);
    if (a)
        eraseChild(a);
    if (b)
        eraseChild(b);
    if (a)
        insertChild(depthB, a);
    if (b)
        insertChild(depthA, b);
    m_player.markChanged();
}

// Never lower than 16384 (script depth 0), and otherwise one above the highest child depth. It is
// computed in 64 bits and capped at INT32_MAX; negative depths held by unloading clips never raise
// it.
int MovieClip::nextHighestDepth() const {
    std::int64_t d = 16384;
    for (const auto &[depth, c] : m_children)
        d = std::max<std::int64_t>(d, std::int64_t(depth) + 1);
    return static_cast<int>(std::min<std::int64_t>(d, INT32_MAX));
}

DisplayObject *MovieClip::applyPlace(const PlaceCommand &cmd, int frame, std::vector<MovieClip *> &created) {
    DisplayObject *existing = childAt(cmd.depth);
    // Script-transformed objects keep their matrix and color transform when the timeline moves
    // them, but ratio, name and clip depth are always applied. readScales follows every new
    // matrix.
    auto applyProps = [&](DisplayObject *o, bool fresh) {
        if (cmd.matrix && (fresh || !o->scriptTransformed)) {
            o->m_transform = Transform::fromFormat(*cmd.matrix);
            o->readScales();
        }
        if (cmd.colorTransform && (fresh || !o->scriptTransformed))
            o->m_cxform = *cmd.colorTransform;
        if (cmd.ratio)
            o->m_ratio = *cmd.ratio;
        if (cmd.name)
            o->m_name = *cmd.name;
        if (cmd.clipDepth)
            o->m_clipDepth = *cmd.clipDepth;
    };
    if (cmd.move && existing) {
        // A move may swap the character of a non-timeline object in place, but only when neither
        // the old nor the new one is a sprite, an edit text or a button.
        if (cmd.characterId && *cmd.characterId != existing->characterId() && !existing->isTimeline()) {
            if (const Character *c = movieDef()->character(*cmd.characterId)) {
                if (c->kind != CharacterKind::Sprite && c->kind != CharacterKind::EditText &&
                    c->kind != CharacterKind::Button && !existing->isTextField() &&
                    existing->kind() != DisplayKind::Button) {
                    existing->m_character = c;
                    // Morph shapes, bitmaps and static texts get their own kinds; every other
                    // allowed character kind becomes a Shape.
                    existing->m_kind = c->kind == CharacterKind::MorphShape   ? DisplayKind::MorphShape
                                       : c->kind == CharacterKind::Bitmap     ? DisplayKind::Bitmap
                                       : c->kind == CharacterKind::StaticText ? DisplayKind::StaticText
                                                                              : DisplayKind::Shape;
                }
            }
        }
        applyProps(existing, false);
        m_player.markChanged();
        return existing;
    }
    // A placement at a taken depth leaves the object there alone, except in SWF 5 movies, where the
    // new object joins it; a move to an empty depth does nothing.
    if (cmd.move || !cmd.characterId)
        return nullptr;
    const bool join = existing != nullptr;
    // A join only happens in movies below version 6; from version 6 on, the occupied depth makes
    // the placement do nothing.
    if (join && movieDef()->version >= 6)
        return nullptr;
    const Character *c = movieDef()->character(*cmd.characterId);
    if (!c || !canHold(c))
        return nullptr;
    DisplayObject *o = m_player.instantiate(c, *cmd.characterId);
    if (!o)
        return nullptr;
    applyProps(o, true);
    // The creation frame, character and ratio are recorded here; a backward jump compares them to
    // decide whether this object survives.
    o->placement = Placement{frame, *cmd.characterId, cmd.ratio.value_or(0)};
    if (o->kind() == DisplayKind::MovieClip)
        o->events = cmd.events; // clip actions belong to sprites only
    // Scriptable objects left unnamed get a generated instance name.
    if (o->m_name.empty() && o->isScriptable())
        o->m_name = m_player.nextInstanceName();
    if (join)
        joinChild(o, cmd.depth);
    else
        placeChild(o, cmd.depth);
    // New clips are returned through created so the caller can run their first frames after the
    // current frame's commands are done.
    if (auto *clip = dynamic_cast<MovieClip *>(o)) {
        m_player.registerClip(clip);
        created.push_back(clip);
    }
    // The text field is bound only after it has its name and parent.
    if (auto *et = dynamic_cast<EditText *>(o))
        et->bind();
    return o;
}

// Returns false only at a terminating placement. A missing timeline or an out-of-range frame does
// nothing and returns true. With actions false, frame scripts and event sounds are skipped, but
// placements, removals, init actions and the background still apply. skip must be sorted, because
// it is searched with binary_search.
bool MovieClip::runFrameTags(int frame, bool actions, std::vector<MovieClip *> &created,
                             const std::vector<const PlaceCommand *> *skip) {
    if (!m_timeline || frame < 1 || frame > static_cast<int>(m_timeline->frames.size()))
        return true;
    for (const FrameCommand &fc : m_timeline->frames[frame - 1]) {
        if (auto *p = std::get_if<PlaceCommand>(&fc)) {
            // A placement that names no character and moves nothing ends the frame: the timeline
            // stops short of it.
            if (!p->move && !p->characterId)
                return false;
            if (skip && std::binary_search(skip->begin(), skip->end(), p))
                continue;
            applyPlace(*p, frame, created);
        } else if (auto *r = std::get_if<RemoveCommand>(&fc)) {
            removeChildAt(r->depth);
        } else if (auto *a = std::get_if<ActionCommand>(&fc)) {
            if (actions)
                m_player.queueCode(this, a->code);
        } else if (auto *ia = std::get_if<InitActionCommand>(&fc)) {
            // Each init action command runs once per player, whichever clip reaches it first, and
            // goes to the high-priority queue.
            if (!m_player.initActionsDone(ia)) {
                m_player.setInitActionsDone(ia);
                m_player.queueCode(this, ia->code, Player::Priority::High);
            }
        } else if (auto *bg = std::get_if<BackgroundCommand>(&fc)) {
            m_player.setBackground(bg->color);
        } else if (auto *snd = std::get_if<StartSoundCommand>(&fc)) {
            if (actions)
                m_player.startEventSound(this, *snd);
        }
    }
    return true;
}

// Frame 1 is entered with its scripts. The stream starts only if the clip is playing, and child
// clips made on frame 1 run their own first frames last.
void MovieClip::enterFirstFrame() {
    hasRunFrame = true;
    m_currentFrame = 1;
    std::vector<MovieClip *> created;
    runFrameTags(1, true, created);
    if (m_playing)
        playInto(1);
    m_player.runCreatedFirstFrames(created);
}

// Character ids resolve against the nearest ancestor that owns a loaded movie, falling back to the
// player's movie.
const MovieDef *MovieClip::movieDef() const {
    for (const MovieClip *c = this; c; c = c->parent())
        if (c->m_ownDef)
            return c->m_ownDef;
    return m_player.movie();
}

void MovieClip::replaceTimeline(const MovieDef *def) {
    // The children are copied first because removeChild changes m_children, and may even reinsert
    // a child at a negative depth.
    std::vector<DisplayObject *> all;
    for (const auto &[d, c] : m_children)
        all.push_back(c);
    for (DisplayObject *c : all)
        removeChild(c);
    stopStream();
    drawing.clear();
    // With a null def the clip is left empty and without a timeline. Otherwise the load event is
    // queued before frame 1 is entered.
    m_ownDef = def;
    m_timeline = def ? &def->root : nullptr;
    m_currentFrame = 0;
    m_playing = true;
    m_player.markChanged();
    if (def) {
        m_player.queueEvent(this, format::clipevent::kLoad);
        enterFirstFrame();
    }
}

// Hands the frame to the sink's stream for this clip. Without a sink or a stream it does nothing.
void MovieClip::playInto(int frame) {
    SoundSink *sink = m_player.soundSink();
    if (sink && m_timeline && m_timeline->stream)
        sink->streamEnterFrame(m_soundTimeline, *m_timeline->stream, frame);
}

void MovieClip::stopStream() {
    SoundSink *sink = m_player.soundSink();
    if (sink && m_timeline && m_timeline->stream)
        sink->stopStream(m_soundTimeline);
}

// The stream is stopped only on a change from playing to stopped.
void MovieClip::stop() {
    if (m_playing)
        stopStream();
    m_playing = false;
}

void MovieClip::gotoFrameInternal(int frame) {
    if (!m_timeline)
        return;
    // The frame is clamped to 1..playFrames(), so a goto past the end lands on the last playable
    // frame.
    frame = std::clamp(frame, 1, playFrames());
    if (frame == m_currentFrame)
        return;
    // Gotos across long timelines in a loop are native work of the script that asks for them.
    if (avm1::Interpreter *vm = m_player.vm())
        vm->charge(std::size_t(std::abs(frame - m_currentFrame)) * 16);
    std::vector<MovieClip *> created;
    if (frame > m_currentFrame) {
        // Placements that a later frame of the jump removes again are never made.
        std::vector<const PlaceCommand *> skip;
        const int last = std::min(frame, static_cast<int>(m_timeline->frames.size()));
        // Only a jump over two or more frames can contain a removal that cancels an earlier
        // placement.
        if (last > m_currentFrame + 1) {
            std::vector<bool> removedLater(0x10000);
            // Frames and their commands are scanned newest first. A removal marks its depth, and
            // any placement found later in the scan at a marked depth is skipped. For place d in
            // frame 2, remove d in frame 3 and place d in frame 4, only the frame-2 placement is
            // skipped. The 0x10000 entries cover every uint16 depth.
            for (int f = last; f > m_currentFrame; --f) {
                const auto &commands = m_timeline->frames[f - 1];
                for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
                    if (auto *r = std::get_if<RemoveCommand>(&*it))
                        removedLater[r->depth] = true;
                    else if (auto *p = std::get_if<PlaceCommand>(&*it); p && removedLater[p->depth])
                        skip.push_back(p);
                }
            }
            std::sort(skip.begin(), skip.end());
        }
        int reached = m_currentFrame;
        for (int f = m_currentFrame + 1; f <= frame; ++f) {
            // Only the target frame runs scripts and sounds. A terminating placement stops the
            // clip, and the current frame becomes the last frame that ran in full.
            if (!runFrameTags(f, f == frame, created, &skip)) {
                m_playing = false;
                break;
            }
            reached = f;
        }
        m_currentFrame = reached;
        m_player.runCreatedFirstFrames(created);
        m_player.markChanged();
        return;
    }
    // Backward: rebuild the timeline's children from frame 1. Each depth keeps pointers to the
    // commands that last set each field, so no command is copied while merging.
    struct Merged {
        int depth = 0;
        int frame = 0;
        const PlaceCommand *create = nullptr;
        const PlaceCommand *character = nullptr;
        const PlaceCommand *matrix = nullptr;
        const PlaceCommand *colorTransform = nullptr;
        const PlaceCommand *ratio = nullptr;
        const PlaceCommand *name = nullptr;
        const PlaceCommand *clipDepth = nullptr;
        std::uint16_t createChar = 0;
        std::uint16_t createRatio = 0;
    };
    std::vector<Merged> merged; // sorted by depth
    auto findDepth = [&merged](int depth) {
        return std::lower_bound(merged.begin(), merged.end(), depth,
                                [](const Merged &m, int d) { return m.depth < d; });
    };
    for (int f = 1; f <= frame && f <= static_cast<int>(m_timeline->frames.size()); ++f) {
        for (const FrameCommand &fc : m_timeline->frames[f - 1]) {
            if (auto *p = std::get_if<PlaceCommand>(&fc)) {
                auto it = findDepth(p->depth);
                const bool found = it != merged.end() && it->depth == p->depth;
                // A plain placement, or a move onto a depth with no entry, starts a fresh entry
                // when it names a character, replacing any entry at that depth. Without a
                // character it is ignored.
                if (!p->move || !found) {
                    if (!p->characterId)
                        continue;
                    Merged m;
                    m.depth = p->depth;
                    m.frame = f;
                    m.create = m.character = m.matrix = m.colorTransform = m.ratio = m.name = m.clipDepth = p;
                    m.createChar = *p->characterId;
                    m.createRatio = p->ratio.value_or(0);
                    if (found)
                        *it = m;
                    else
                        merged.insert(it, m);
                } else {
                    if (p->characterId)
                        it->character = p;
                    if (p->matrix)
                        it->matrix = p;
                    if (p->colorTransform)
                        it->colorTransform = p;
                    if (p->ratio)
                        it->ratio = p;
                    if (p->name)
                        it->name = p;
                    if (p->clipDepth)
                        it->clipDepth = p;
                }
            } else if (auto *r = std::get_if<RemoveCommand>(&fc)) {
                auto it = findDepth(r->depth);
                if (it != merged.end() && it->depth == r->depth)
                    merged.erase(it);
            }
        }
    }
    // The merged placement as one command: a move for a survivor, a place for a new one.
    auto commandOf = [](const Merged &m, bool move) {
        PlaceCommand c;
        c.depth = static_cast<std::uint16_t>(m.depth);
        c.move = move;
        if (!move) {
            c.characterId = m.character->characterId;
            c.events = m.create->events;
        }
        c.matrix = m.matrix->matrix;
        c.colorTransform = m.colorTransform->colorTransform;
        c.ratio = m.ratio->ratio;
        c.name = m.name->name;
        c.clipDepth = m.clipDepth->clipDepth;
        return c;
    };
    // Timeline children that do not survive go first.
    std::vector<DisplayObject *> all;
    for (const auto &[d, c] : m_children)
        all.push_back(c);
    for (DisplayObject *c : all) {
        if (c->removed() || c->parent() != this)
            continue;
        const int d = c->depth();
        // Script-made objects go too when they sit among the timeline's depths.
        if (c->placement.frame == 0) {
            if (d >= 0 && d < 16384)
                removeChild(c);
            continue;
        }
        auto it = findDepth(d);
        // A child survives only if it is still the first object at its depth, the merge keeps that
        // depth, it was placed no later than the target frame, and its character and ratio match
        // the merged creation.
        bool keep = childAt(d) == c && it != merged.end() && it->depth == d && c->placement.frame <= frame &&
                    c->placement.characterId == it->createChar && c->placement.ratio == it->createRatio;
        if (!keep)
            removeChild(c);
    }
    m_currentFrame = frame;
    // Survivors take the frame's properties; the others are placed anew.
    std::vector<const Merged *> toCreate;
    for (const Merged &m : merged) {
        DisplayObject *c = childAt(m.depth);
        // A script-made object holding a merged depth is left alone, and that depth gets no new
        // object.
        if (c && c->placement.frame != 0) {
            applyPlace(commandOf(m, true), m.frame, created);
        } else if (!c) {
            toCreate.push_back(&m);
        }
    }
    // The target frame's actions run before the clips it creates load.
    for (const FrameCommand &fc : m_timeline->frames[frame - 1]) {
        if (auto *a = std::get_if<ActionCommand>(&fc))
            m_player.queueCode(this, a->code);
        if (auto *snd = std::get_if<StartSoundCommand>(&fc))
            m_player.startEventSound(this, *snd);
        if (auto *ia = std::get_if<InitActionCommand>(&fc))
            if (!m_player.initActionsDone(ia)) {
                m_player.setInitActionsDone(ia);
                m_player.queueCode(this, ia->code, Player::Priority::High);
            }
    }
    for (const Merged *m : toCreate) {
        DisplayObject *o = applyPlace(commandOf(*m, false), m->frame, created);
        if (o)
            o->placement = Placement{m->frame, m->createChar, m->createRatio};
    }
    m_player.runCreatedFirstFrames(created);
    m_player.markChanged();
}

void MovieClip::advanceFrame() {
    // Stopped clips and single-frame timelines never advance.
    if (!m_playing || playFrames() <= 1)
        return;
    SoundSink *sink = m_player.soundSink();
    if (sink && m_timeline && m_timeline->stream) {
        // While its streaming sound plays the timeline follows it: it holds while the sound is
        // on the current frame and plays through the frames the sound has passed, their scripts
        // running in order, without drawing them.
        if (const auto heard = sink->streamSyncFrame(m_soundTimeline)) {
            // The clip steps one frame at a time up to the frame the sound has reached, never past
            // the last playable frame. The queue is run between steps but not before the first. It
            // stops as soon as a script stops or removes the clip, and it holds without stepping
            // while the sound is still on the current frame.
            const int target = std::min(*heard, playFrames());
            for (bool first = true; m_currentFrame < target && m_playing && !removed(); first = false) {
                if (!first)
                    m_player.runQueue();
                if (!m_playing || removed())
                    break;
                const int next = m_currentFrame + 1;
                gotoFrameInternal(next);
                playInto(next);
            }
            return;
        }
    }
    int next = m_currentFrame + 1;
    // At the end, a timeline that does not loop stays on its last frame; one that loops goes back
    // to 1.
    if (next > playFrames()) {
        if (!m_timeline->loops)
            return;
        next = 1;
    }
    gotoFrameInternal(next);
    playInto(next);
}

void MovieClip::nextFrame() {
    // Both this and prevFrame stop the clip, even at the first or last frame, where nothing else
    // happens.
    stop();
    if (m_currentFrame < playFrames())
        gotoFrameInternal(m_currentFrame + 1);
}

void MovieClip::prevFrame() {
    stop();
    if (m_currentFrame > 1)
        gotoFrameInternal(m_currentFrame - 1);
}

// Returns true only when a jump happened. A frame of 0 or less, or the current frame, still sets
// the playing state and returns false. Frames past the end clamp to the last playable one.
bool MovieClip::gotoFrame(avm1::Interpreter &, int frame, bool play) {
    if (!play)
        stop();
    m_playing = play;
    if (frame <= 0)
        return false;
    if (frame > playFrames())
        frame = playFrames();
    if (frame == m_currentFrame)
        return false;
    // A jump stops the stream; playing on resumes it at the target frame's block.
    stopStream();
    gotoFrameInternal(frame);
    if (m_playing)
        playInto(frame);
    return true;
}

bool MovieClip::gotoLabel(avm1::Interpreter &vm, std::string_view label, bool play) {
    int f = m_timeline ? m_timeline->frameOfLabel(label) : 0;
    if (f == 0) {
        // A number in string form.
        double n = avm1::stringToNumber(label, 6);
        if (std::isnan(n))
            return false;
        f = static_cast<int>(n);
    }
    return gotoFrame(vm, f, play);
}

// Runs the frame's action scripts at once through the interpreter. The current frame and the
// children stay as they are. Labels resolve as in gotoLabel, and other values convert with
// toInt32; frames outside the timeline are ignored.
void MovieClip::callFrame(avm1::Interpreter &vm, const Value &frame) {
    if (!m_timeline)
        return;
    int f = 0;
    if (frame.isString()) {
        f = m_timeline->frameOfLabel(frame.string());
        if (f == 0) {
            double n = avm1::stringToNumber(frame.string(), 6);
            if (!std::isnan(n))
                f = static_cast<int>(n);
        }
    } else {
        f = vm.toInt32(frame);
    }
    if (f < 1 || f > static_cast<int>(m_timeline->frames.size()))
        return;
    for (const FrameCommand &fc : m_timeline->frames[f - 1])
        if (auto *a = std::get_if<ActionCommand>(&fc))
            vm.runCode(a->code, this);
}

} // namespace swf::display
