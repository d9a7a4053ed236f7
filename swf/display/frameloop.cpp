// The frame loop: one tick of the movie, the action queue it runs, clip events, unloading,
// intervals and the collection that follows a tick.
#include "swf/display/player.h"

#include "swf/avm1/classes/members.h"
#include "swf/avm1/names.h"
#include "swf/format/movie.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace swf::display {

using avm1::Value;
namespace clipevent = format::clipevent;

// Runs one tick. It counts the tick and resets the interpreter's per-tick state and global
// registers, then finishes pending loads. Every live clip queues its enterFrame and advances its
// frame, and only then does the queue run, so each enterFrame handler sees every clip already
// advanced. After that come intervals, sound completions, pruning, collection and bound-text
// refresh, in that order.
void Player::advanceUnguarded() {
    ++m_ticks;
    m_vm->beginTick();
    m_vm->clearGlobalRegisters();
    completeLoads();
    // Copied because advancing a frame can place or remove clips, which would change m_execution
    // while it is being walked.
    std::vector<MovieClip *> list = m_execution;
    for (MovieClip *clip : list) {
        if (clip->removed())
            continue;
        queueEvent(clip, clipevent::kEnterFrame);
        clip->advanceFrame();
    }
    runQueue();
    // Once a quit tick is set, no interval fires any more.
    if (m_quitTick < 0)
        runIntervals();
    deliverSoundCompletions();
    // Pruned only after the queue and intervals have run, so clips removed anywhere during this
    // tick are dropped here.
    m_execution.erase(
        std::remove_if(m_execution.begin(), m_execution.end(), [](MovieClip *c) { return c->removed(); }),
        m_execution.end());
    // Collection needs both conditions: a heap of more than 20000 objects, and a tick count that
    // is a multiple of 16 (ticks 16, 32, 48...).
    if (m_vm->heap().count() > 20000 && (m_ticks % 16) == 0)
        collect();
    refreshBoundText(m_root);
    // m_ticks was already incremented, so the first tick sees 1; the max with 1 makes a quit tick
    // of 0 still let that one tick run before halting.
    if (m_quitTick >= 0 && static_cast<std::int64_t>(m_ticks) >= std::max<std::int64_t>(m_quitTick, 1))
        m_halted = true;
}

// Walks the display tree depth first and calls text() on every field with a bound variable, so its
// shown text catches up with the variable. Nothing runs while the interpreter is disabled.
void Player::refreshBoundText(MovieClip *clip) {
    if (!clip || m_vm->disabled())
        return;
    // A variable's conversion may run script that changes the list being walked.
    std::vector<DisplayObject *> children;
    for (const auto &[depth, child] : clip->children())
        children.push_back(child);
    for (DisplayObject *child : children) {
        if (child->removed())
            continue;
        // Text fields end the descent; only clips are walked into.
        if (auto *field = dynamic_cast<EditText *>(child)) {
            if (!field->variable().empty())
                field->text();
        } else if (auto *sub = dynamic_cast<MovieClip *>(child)) {
            refreshBoundText(sub);
        }
    }
}

// queueFor picks the init, high or normal queue by priority; runQueue drains them in that order.
void Player::queueCode(MovieClip *clip, const avm1::Code &code, Priority p) {
    QueueItem item;
    item.clip = clip;
    item.kind = QueueItem::Code;
    item.code = code;
    queueFor(p).push_back(std::move(item));
}

void Player::queueEvent(MovieClip *clip, std::uint32_t flag, Priority p) {
    QueueItem item;
    item.clip = clip;
    item.kind = QueueItem::Event;
    item.flag = flag;
    queueFor(p).push_back(std::move(item));
}

// A clip has its own unload handler if one of its clip actions carries the unload flag, or, in SWF
// 6 and later only, if its onUnload member is a function.
bool Player::hasOwnUnloadHandler(MovieClip *clip) {
    for (const ClipEventHandler &h : clip->events)
        if (h.flags & clipevent::kUnload)
            return true;
    if (version() < 6)
        return false;
    Value fn = m_vm->getMember(Value(static_cast<avm1::Object *>(clip)), "onUnload");
    return fn.isObject() && fn.object()->isFunction();
}

// True when this clip, or any clip below it, would run unload script. Objects that are not clips,
// and clips that never ran a frame, answer false and are not descended into.
bool Player::hasUnloadHandler(DisplayObject *object) {
    auto *clip = dynamic_cast<MovieClip *>(object);
    if (!clip || !clip->hasRunFrame)
        return false;
    if (hasOwnUnloadHandler(clip))
        return true;
    for (const auto &[d, c] : clip->children())
        if (hasUnloadHandler(c))
            return true;
    return false;
}

void Player::queueUnload(DisplayObject *object) {
    // Children first, then the object itself; everything below stops playing from now on. A clip
    // that unloads with script keeps its children until then; one kept only for its children's
    // sake keeps just those.
    if (auto *clip = dynamic_cast<MovieClip *>(object)) {
        // keepAll holds only for a clip that will itself run unload script, so all its children
        // stay attached for that script.
        const bool keepAll = clip->hasRunFrame && hasOwnUnloadHandler(clip);
        // A copy, since eraseChild changes the child map during the loop.
        std::vector<std::pair<int, DisplayObject *>> children(clip->children().begin(),
                                                              clip->children().end());
        for (const auto &[d, c] : children) {
            // Decided before the recursive call, because queueUnload(c) may erase c's own children
            // and hide a handler further down.
            const bool keep = keepAll || hasUnloadHandler(c);
            queueUnload(c);
            if (!keep)
                clip->eraseChild(c);
        }
    }
    // Marked removed first, so any Code, Event or Construct item already queued for this object is
    // skipped by runQueue.
    object->m_removed = true;
    if (auto *clip = dynamic_cast<MovieClip *>(object)) {
        // Sound is stopped and its settings dropped even for clips that never ran a frame; only
        // the unload item depends on hasRunFrame.
        if (m_sound)
            m_sound->timelineRemoved(clip->soundTimeline());
        m_soundSettings.erase(clip->soundTimeline());
        if (!clip->hasRunFrame)
            return;
        QueueItem item;
        item.clip = clip;
        item.object = object;
        item.kind = QueueItem::Unload;
        // The unload item goes to the normal queue, behind every init and high item. runQueue
        // later runs its handlers and detaches the object if it is still pending.
        m_normal.push_back(std::move(item));
    }
}

// Swapping empties the caller's vector, so clips created while this runs collect there for a later
// call. Removed clips and clips that already ran a frame are skipped, so a clip is handled only
// once.
void Player::runCreatedFirstFrames(std::vector<MovieClip *> &created, bool constructNow) {
    std::vector<MovieClip *> list;
    list.swap(created);
    for (MovieClip *clip : list) {
        if (clip->removed() || clip->hasRunFrame)
            continue;
        // Initialize runs before the init actions of the frame that placed the clip; the clip
        // takes its registered class after them, then runs its construct events and the class's
        // constructor.
        for (const ClipEventHandler &h : clip->events)
            if (h.flags & clipevent::kInitialize)
                queueCode(clip, h.code, Priority::Init);
        // When construction waits, its item sits in the high queue and runs after the initialize
        // code queued at init priority just above.
        if (constructNow)
            constructClip(clip);
        else {
            QueueItem item;
            item.clip = clip;
            item.kind = QueueItem::Construct;
            m_high.push_back(std::move(item));
        }
        // Initialize code or construction can remove the clip; it then gets no load event and
        // never enters its first frame.
        if (clip->removed())
            continue;
        queueEvent(clip, clipevent::kLoad);
        clip->enterFirstFrame();
    }
}

// The registered class is looked up at most once per clip. Its prototype is set before the
// construct events, so those handlers already see the class's methods. The constructor runs last,
// with the clip as this and no arguments, and each step checks again that the clip has not been
// removed.
void Player::constructClip(MovieClip *clip) {
    Value ctor;
    if (!clip->classConstructed && clip->character()) {
        clip->classConstructed = true;
        ctor = registeredClass(clip->character()->id);
        if (ctor.isObject()) {
            Value p = m_vm->getMember(ctor, "prototype");
            if (p.isObject())
                clip->setProto(p.object());
        }
    }
    for (const ClipEventHandler &h : clip->events)
        if ((h.flags & clipevent::kConstruct) && !clip->removed())
            m_vm->runCode(h.code, clip);
    if (ctor.isObject() && !clip->removed())
        m_vm->call(ctor, Value(static_cast<avm1::Object *>(clip)), {});
}

// Nested calls return at once while m_draining is set; items they would run are picked up by the
// outer loop. Priority is checked again before each item, so an init item queued by a normal one
// runs next.
void Player::runQueue() {
    if (m_draining || !m_vm)
        return;
    m_draining = true;
    while (!m_init.empty() || !m_high.empty() || !m_normal.empty()) {
        QueueItem item;
        if (!m_init.empty()) {
            item = std::move(m_init.front());
            m_init.pop_front();
        } else if (!m_high.empty()) {
            item = std::move(m_high.front());
            m_high.pop_front();
        } else {
            item = std::move(m_normal.front());
            m_normal.pop_front();
        }
        // A disabled interpreter drops every item, but unloads still detach their objects so the
        // tree stays consistent.
        if (m_vm->disabled()) {
            if (item.kind == QueueItem::Unload)
                detachUnloaded(item.object);
            continue;
        }
        switch (item.kind) {
        case QueueItem::Code:
            if (!item.clip->removed())
                m_vm->runCode(item.code, item.clip);
            break;
        case QueueItem::Event:
            if (!item.clip->removed())
                runEvent(item.clip, item.flag);
            break;
        case QueueItem::Construct:
            if (!item.clip->removed())
                constructClip(item.clip);
            break;
        // Unload items run even though their objects are always marked removed; handlers run
        // before the object leaves its parent.
        case QueueItem::Unload:
            runUnload(item.object);
            detachUnloaded(item.object);
            break;
        }
    }
    m_draining = false;
}

// Clip actions for the flag run first, then the matching method. Only the six flags listed have a
// method name; any other flag runs clip actions alone.
void Player::runEvent(MovieClip *clip, std::uint32_t flag) {
    for (const ClipEventHandler &h : clip->events)
        if (h.flags & flag)
            m_vm->runCode(h.code, clip);
    const char *method = flag == clipevent::kEnterFrame  ? "onEnterFrame"
                         : flag == clipevent::kLoad      ? "onLoad"
                         : flag == clipevent::kData      ? "onData"
                         : flag == clipevent::kMouseDown ? "onMouseDown"
                         : flag == clipevent::kMouseUp   ? "onMouseUp"
                         : flag == clipevent::kMouseMove ? "onMouseMove"
                                                         : nullptr;
    // Event methods came with SWF 6; older movies have only clip actions.
    if (method && !clip->removed() && version() >= 6) {
        Value fn = m_vm->getMember(Value(static_cast<avm1::Object *>(clip)), method);
        if (fn.isObject() && fn.object()->isFunction()) {
            m_vm->call(fn, Value(static_cast<avm1::Object *>(clip)), {});
        }
    }
}

void Player::runUnload(DisplayObject *object) {
    auto *clip = dynamic_cast<MovieClip *>(object);
    if (!clip)
        return;
    for (const ClipEventHandler &h : clip->events)
        if (h.flags & clipevent::kUnload)
            m_vm->runCode(h.code, clip);
    if (version() < 6)
        return;
    Value fn = m_vm->getMember(Value(static_cast<avm1::Object *>(clip)), "onUnload");
    if (fn.isObject() && fn.object()->isFunction())
        m_vm->call(fn, Value(static_cast<avm1::Object *>(clip)), {});
}

// Detaches only an object whose unload is still pending and that has a parent; clearing the flag
// first makes a second call do nothing.
void Player::detachUnloaded(DisplayObject *object) {
    MovieClip *parent = object->parent();
    if (!object->m_unloadPending || !parent)
        return;
    object->m_unloadPending = false;
    parent->eraseChild(object);
    markChanged();
}

int Player::addInterval(Value fn, Value thisv, std::string method, double ms, std::vector<Value> args,
                        bool once) {
    // A movie that starts intervals in a loop would run them all each tick; past the cap none starts.
    constexpr std::size_t kMaxIntervals = 10000;
    // A refused request returns 0 instead of an id.
    if (m_intervals.size() >= kMaxIntervals) {
        log("setInterval ignored: 10000 intervals are running");
        return 0;
    }
    // The period is at least 1 ms, so a 0 ms interval first comes due 1 ms after now. Ids come
    // from a counter that only grows.
    Interval iv{
        m_nextInterval++, fn,  thisv, std::move(method), std::max(ms, 1.0), timerMs() + std::max(ms, 1.0),
        std::move(args),  once};
    m_intervals.push_back(std::move(iv));
    return m_intervals.back().id;
}

void Player::clearInterval(int id) {
    m_intervals.erase(std::remove_if(m_intervals.begin(), m_intervals.end(),
                                     [id](const Interval &i) { return i.id == id; }),
                      m_intervals.end());
}

void Player::runIntervals() {
    double now = timerMs();
    // Timers that came due since the last tick fire in the order of their times (the earliest
    // first, those of the same time in the order they were made).
    std::vector<std::pair<double, int>> due;
    // Strictly earlier than now: an interval due exactly now waits for the next tick.
    for (const Interval &iv : m_intervals)
        if (iv.nextMs < now)
            due.emplace_back(iv.nextMs, iv.id);
    // Pairs sort by time and then by id, and ids grow in creation order, which gives the firing
    // order described above.
    std::sort(due.begin(), due.end());
    for (const auto &[dueMs, id] : due) {
        // Ids grow with each interval, so the list stays sorted by id.
        auto it = std::lower_bound(m_intervals.begin(), m_intervals.end(), id,
                                   [](const Interval &i, int v) { return i.id < v; });
        // An earlier callback in this loop may have cleared this interval.
        if (it == m_intervals.end() || it->id != id)
            continue;
        // The next due time counts from now, not from the missed time, so an interval fires at
        // most once per call however late it is.
        it->nextMs = now + it->periodMs;
        // Copied before a one-shot is erased, since erasing invalidates the iterator.
        Interval iv = *it;
        if (iv.once)
            m_intervals.erase(it);
        if (iv.method.empty())
            m_vm->call(iv.fn, iv.thisv, iv.args);
        else
            m_vm->callMethod(iv.thisv, iv.method, iv.args);
        // Work the callback queued runs before the next timer fires.
        runQueue();
    }
}

void Player::collect() {
    // The roots that keep objects alive: the root clip, the TextFormat class, focus, the input
    // objects, the selection, the levels, load receivers, executing clips, every queued clip (and,
    // for normal items, their objects), watched sounds, and each interval's function, this and
    // arguments.
    m_vm->collectGarbage([this](avm1::Heap &h) {
        h.mark(static_cast<avm1::Object *>(m_root));
        h.mark(m_textFormatClass);
        h.mark(static_cast<avm1::Object *>(m_focus));
        for (DisplayObject *o : {m_input.over, m_input.pressed, m_input.dragged, m_input.lastDragged})
            h.mark(static_cast<avm1::Object *>(o));
        h.mark(m_selection);
        for (const auto &[level, clip] : m_levels)
            h.mark(static_cast<avm1::Object *>(clip));
        for (const PendingLoad &load : m_loads)
            h.mark(load.receiver);
        for (MovieClip *c : m_execution)
            h.mark(static_cast<avm1::Object *>(c));
        for (const QueueItem &i : m_init)
            h.mark(static_cast<avm1::Object *>(i.clip));
        for (const QueueItem &i : m_high)
            h.mark(static_cast<avm1::Object *>(i.clip));
        for (const QueueItem &i : m_normal) {
            h.mark(static_cast<avm1::Object *>(i.clip));
            h.mark(static_cast<avm1::Object *>(i.object));
        }
        for (const auto &[instance, sound] : m_watchedSounds)
            h.mark(sound);
        for (const Interval &iv : m_intervals) {
            h.mark(iv.fn);
            h.mark(iv.thisv);
            for (const Value &v : iv.args)
                h.mark(v);
        }
    });
}

} // namespace swf::display
