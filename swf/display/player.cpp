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

template <class F> bool Player::guarded(F &&f) {
    std::string why;
    m_logLines = 0;
    struct DroppedNote {
        Player &p;
        ~DroppedNote() { p.noteDroppedLogLines(); }
    } note{*this};
    try {
        f();
        return true;
    } catch (const std::bad_alloc &) {
        why = "the movie ran out of memory";
    } catch (const std::length_error &) {
        why = "the movie asked for more memory than there is";
    } catch (const std::exception &e) {
        why = std::string("an internal failure: ") + e.what();
    } catch (...) {
        why = "an internal failure";
    }
    m_init.clear();
    m_high.clear();
    m_normal.clear();
    m_draining = false;
    if (m_vm)
        m_vm->recover("Scripts stopped: " + why + ".");
    return false;
}

Player::Player() : m_start(std::chrono::steady_clock::now()) {}

Player::~Player() {
    unload();
}

void Player::unload() {
    if (m_sound && m_root)
        m_sound->movieUnloaded();
    m_init.clear();
    m_high.clear();
    m_normal.clear();
    m_execution.clear();
    m_intervals.clear();
    m_initDone.clear();
    m_soundSettings.clear();
    m_watchedSounds.clear();
    m_root = nullptr;
    m_levels.clear();
    m_loads.clear();
    m_loadedMovies.clear();
    m_textFormatClass = nullptr;
    m_focus = nullptr;
    m_selection = nullptr;
    m_vm.reset();
    m_movie.reset();
    m_parsed.reset();
    m_uncompressed.clear();
    m_halted = false;
    m_quitTick = -1;
    m_changed = true;
}

bool Player::load(std::span<const std::uint8_t> bytes, std::string &error) {
    if (bytes.size() < 8 ||
        !((bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z') && bytes[1] == 'W' && bytes[2] == 'S')) {
        error = "not a SWF movie (no FWS or CWS signature)";
        return false;
    }
    format::ParseOptions options;
    options.lenient = true;
    std::optional<format::ParseResult<format::Movie>> parsed;
    std::shared_ptr<MovieDef> def;
    try {
        parsed = format::parseMovie(bytes, options);
        if (*parsed)
            def = buildMovie(**parsed);
    } catch (const std::bad_alloc &) {
        error = "the movie needs more memory than there is";
        return false;
    } catch (const std::length_error &) {
        error = "the movie needs more memory than there is";
        return false;
    }
    if (!*parsed) {
        error = "cannot read the movie: " + parsed->error().what + " at byte " +
                std::to_string(parsed->error().offset);
        return false;
    }
    unload();
    m_parsed = std::make_unique<format::Movie>(std::move(**parsed));
    def->url = movieUrl;
    m_movie = def;
    m_background = def->background.value_or(format::Rgba{255, 255, 255, 255});
    m_backgroundChosen = def->background.has_value();
    m_vm = std::make_unique<avm1::Interpreter>(*this, def->version);
    m_vm->limits() = limits;
    m_vm->limits().maxRecursion = std::min<int>(limits.maxRecursion, def->maxRecursion);
    installDisplayClasses();
    m_start = std::chrono::steady_clock::now();
    m_ticks = 0;
    m_instanceCounter = 0;
    m_unboundSound = 0;
    quality = Quality::High;
    focusRect = true;
    soundBufferTime = 5;
    stageAlign = 0;
    scaleMode = ScaleMode::ShowAll;
    pointerShown = true;

    MovieClip *root = m_vm->heap().make<MovieClip>(*this, nullptr, &def->root, m_vm->protos().movieClip);
    root->m_name = "";
    m_root = root;
    // The movie's scripts find the player's version in a variable of the root.
    root->setOwn("$version", avm1::Value(avm1::kPlayerVersion));
    registerClip(root);
    guarded([&] {
        m_vm->beginTick();
        root->enterFirstFrame();
        queueEvent(root, clipevent::kLoad);
        runQueue();
        refreshBoundText(root);
    });
    m_changed = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Host queries

std::optional<std::string> Player::getVariable(std::string_view path) {
    if (!m_root)
        return std::nullopt;
    std::string text;
    guarded([&] {
        m_vm->beginTick();
        text = m_vm->toString(m_vm->getVariable(path, m_root));
    });
    return text;
}

bool Player::setVariable(std::string_view path, std::string_view value) {
    if (!m_root)
        return false;
    bool ok = false;
    guarded([&] {
        ok = m_vm->setVariable(path, Value(std::string(value)), m_root);
        refreshBoundText(m_root);
    });
    return ok;
}

bool Player::gotoFrame(std::string_view target, int frame) {
    if (!m_root)
        return false;
    bool found = false;
    guarded([&] {
        avm1::StageObject *t =
            (target.empty() || target == "/") ? m_root : m_vm->resolveTarget(target, m_root);
        if (!t || !t->isTimeline())
            return;
        found = true;
        m_vm->beginTick();
        t->gotoFrame(*m_vm, frame + 1, false);
        runQueue();
        refreshBoundText(m_root);
    });
    return found;
}

std::optional<std::string> Player::getProperty(std::string_view target, int index) {
    if (!m_root || index < 0 || index > 21)
        return std::nullopt;
    std::optional<std::string> text;
    guarded([&] {
        avm1::StageObject *t =
            (target.empty() || target == "/") ? m_root : m_vm->resolveTarget(target, m_root);
        if (t)
            text = m_vm->toString(t->getProperty(*m_vm, index));
    });
    return text;
}

bool Player::takeChanged() {
    bool c = m_changed;
    m_changed = false;
    return c;
}

// ---------------------------------------------------------------------------------------------
// Frame loop

void Player::advance() {
    if (!m_root || m_halted)
        return;
    guarded([this] { advanceUnguarded(); });
}

void Player::advanceUnguarded() {
    ++m_ticks;
    m_vm->beginTick();
    m_vm->clearGlobalRegisters();
    completeLoads();
    std::vector<MovieClip *> list = m_execution;
    for (MovieClip *clip : list) {
        if (clip->removed())
            continue;
        queueEvent(clip, clipevent::kEnterFrame);
        clip->advanceFrame();
    }
    runQueue();
    if (m_quitTick < 0)
        runIntervals();
    deliverSoundCompletions();
    m_execution.erase(
        std::remove_if(m_execution.begin(), m_execution.end(), [](MovieClip *c) { return c->removed(); }),
        m_execution.end());
    if (m_vm->heap().count() > 20000 && (m_ticks % 16) == 0)
        collect();
    refreshBoundText(m_root);
    if (m_quitTick >= 0 && static_cast<std::int64_t>(m_ticks) >= std::max<std::int64_t>(m_quitTick, 1))
        m_halted = true;
}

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
        if (auto *field = dynamic_cast<EditText *>(child)) {
            if (!field->variable().empty())
                field->text();
        } else if (auto *sub = dynamic_cast<MovieClip *>(child)) {
            refreshBoundText(sub);
        }
    }
}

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

bool Player::hasOwnUnloadHandler(MovieClip *clip) {
    for (const ClipEventHandler &h : clip->events)
        if (h.flags & clipevent::kUnload)
            return true;
    if (version() < 6)
        return false;
    Value fn = m_vm->getMember(Value(static_cast<avm1::Object *>(clip)), "onUnload");
    return fn.isObject() && fn.object()->isFunction();
}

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
        const bool keepAll = clip->hasRunFrame && hasOwnUnloadHandler(clip);
        std::vector<std::pair<int, DisplayObject *>> children(clip->children().begin(),
                                                              clip->children().end());
        for (const auto &[d, c] : children) {
            const bool keep = keepAll || hasUnloadHandler(c);
            queueUnload(c);
            if (!keep)
                clip->eraseChild(c);
        }
    }
    object->m_removed = true;
    if (auto *clip = dynamic_cast<MovieClip *>(object)) {
        if (m_sound)
            m_sound->timelineRemoved(clip->soundTimeline());
        m_soundSettings.erase(clip->soundTimeline());
        if (!clip->hasRunFrame)
            return;
        QueueItem item;
        item.clip = clip;
        item.object = object;
        item.kind = QueueItem::Unload;
        m_normal.push_back(std::move(item));
    }
}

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
        if (constructNow)
            constructClip(clip);
        else {
            QueueItem item;
            item.clip = clip;
            item.kind = QueueItem::Construct;
            m_high.push_back(std::move(item));
        }
        if (clip->removed())
            continue;
        queueEvent(clip, clipevent::kLoad);
        clip->enterFirstFrame();
    }
}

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
        case QueueItem::Unload:
            runUnload(item.object);
            detachUnloaded(item.object);
            break;
        }
    }
    m_draining = false;
}

void Player::runEvent(MovieClip *clip, std::uint32_t flag) {
    for (const ClipEventHandler &h : clip->events)
        if (h.flags & flag)
            m_vm->runCode(h.code, clip);
    const char *method = flag == clipevent::kEnterFrame ? "onEnterFrame"
                         : flag == clipevent::kLoad     ? "onLoad"
                         : flag == clipevent::kData     ? "onData"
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
    if (m_intervals.size() >= kMaxIntervals) {
        log("setInterval ignored: 10000 intervals are running");
        return 0;
    }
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
    for (const Interval &iv : m_intervals)
        if (iv.nextMs < now)
            due.emplace_back(iv.nextMs, iv.id);
    std::sort(due.begin(), due.end());
    for (const auto &[dueMs, id] : due) {
        // Ids grow with each interval, so the list stays sorted by id.
        auto it = std::lower_bound(m_intervals.begin(), m_intervals.end(), id,
                                   [](const Interval &i, int v) { return i.id < v; });
        if (it == m_intervals.end() || it->id != id)
            continue;
        it->nextMs = now + it->periodMs;
        Interval iv = *it;
        if (iv.once)
            m_intervals.erase(it);
        if (iv.method.empty())
            m_vm->call(iv.fn, iv.thisv, iv.args);
        else
            m_vm->callMethod(iv.thisv, iv.method, iv.args);
        runQueue();
    }
}

void Player::collect() {
    m_vm->collectGarbage([this](avm1::Heap &h) {
        h.mark(static_cast<avm1::Object *>(m_root));
        h.mark(m_textFormatClass);
        h.mark(static_cast<avm1::Object *>(m_focus));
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

// ---------------------------------------------------------------------------------------------
// avm1::Host

void Player::trace(std::string_view text) {
    if (m_traceHandler)
        m_traceHandler(std::string(text));
}

namespace {
// A movie can log in a loop (ignored URLs, script errors): lines are cut short and at most so many
// reach the host per call of the engine's face (a tick, a goto, a query).
constexpr std::size_t kMaxLogLine = 300;
constexpr int kLogLinesPerCall = 50;
} // namespace

void Player::emitLog(std::string_view text) {
    if (!m_logHandler)
        return;
    if (text.size() <= kMaxLogLine) {
        m_logHandler(std::string(text));
        return;
    }
    m_logHandler(std::string(text.substr(0, kMaxLogLine)) + "... (" + std::to_string(text.size()) +
                 " characters)");
}

void Player::log(std::string_view text) {
    if (++m_logLines <= kLogLinesPerCall)
        emitLog(text);
}

void Player::noteDroppedLogLines() {
    if (m_logLines > kLogLinesPerCall)
        emitLog(std::to_string(m_logLines - kLogLinesPerCall) +
                " more log lines of this movie were dropped.");
    m_logLines = 0;
}

void Player::scriptsStopped(std::string_view why) {
    emitLog(why);
    if (m_stopHandler)
        m_stopHandler(std::string(why));
}

avm1::StageObject *Player::levelClip(int level) {
    if (level == 0)
        return m_root;
    auto it = m_levels.find(level);
    return it == m_levels.end() ? nullptr : it->second;
}

double Player::timerMs() {
    if (fixedTickMs > 0)
        return static_cast<double>(m_ticks) * fixedTickMs;
    if (frameClock && frameRate() > 0)
        return static_cast<double>(m_ticks) * 1000.0 / frameRate();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
}

std::string Player::nextInstanceName() {
    return "instance" + std::to_string(++m_instanceCounter);
}

void Player::registerClip(MovieClip *clip) {
    m_execution.insert(m_execution.begin(), clip);
}

Value Player::registeredClass(std::uint16_t characterId) {
    // The class registered for the linkage name of a sprite.
    avm1::Property *reg = m_vm->global()->findOwn("__registeredClasses");
    if (!reg || !reg->value.object())
        return Value();
    Value found;
    for (const auto &[name, id] : m_movie->exports)
        if (id == characterId) {
            Value ctor = m_vm->getMember(reg->value, name);
            if (ctor.isObject())
                found = ctor;
        }
    return found;
}

DisplayObject *Player::instantiate(const Character *c, std::uint16_t) {
    avm1::Heap &heap = m_vm->heap();
    avm1::Prototypes &P = m_vm->protos();
    switch (c->kind) {
    case CharacterKind::Sprite: {
        avm1::Object *proto = P.movieClip;
        Value ctor = registeredClass(c->id);
        if (ctor.isObject()) {
            Value p = m_vm->getMember(ctor, "prototype");
            if (p.isObject())
                proto = p.object();
        }
        auto *clip = heap.make<MovieClip>(*this, c, c->timeline.get(), proto);
        return clip;
    }
    case CharacterKind::EditText:
        return heap.make<EditText>(*this, c, P.textField);
    case CharacterKind::Button:
        return heap.make<Button>(*this, c, P.button);
    case CharacterKind::MorphShape:
        return heap.make<DisplayObject>(*this, DisplayKind::MorphShape, c, nullptr);
    case CharacterKind::Bitmap:
        return heap.make<DisplayObject>(*this, DisplayKind::Bitmap, c, nullptr);
    case CharacterKind::StaticText:
        return heap.make<DisplayObject>(*this, DisplayKind::StaticText, c, nullptr);
    case CharacterKind::Video:
        // An instance of the Video class, which scripts reach by its name.
        return heap.make<DisplayObject>(*this, DisplayKind::Video, c,
                                        m_vm->globalClassPrototype("Video").object());
    case CharacterKind::Shape:
        return heap.make<DisplayObject>(*this, DisplayKind::Shape, c, nullptr);
    default:
        return nullptr;
    }
}

MovieClip *Player::createEmptyClip() {
    return m_vm->heap().make<MovieClip>(*this, nullptr, nullptr, m_vm->protos().movieClip);
}

void Player::cloneSprite(avm1::Interpreter &, avm1::StageObject *source, std::string_view name, int depth) {
    auto *src = dynamic_cast<MovieClip *>(static_cast<avm1::Object *>(source));
    if (!src || !src->parent() || !src->parent()->canHold(src->character()))
        return;
    MovieClip *parent = src->parent();
    MovieClip *copy = src->character()
                          ? dynamic_cast<MovieClip *>(instantiate(src->character(), src->characterId()))
                          : createEmptyClip();
    if (!copy)
        return;
    copy->m_transform = src->m_transform;
    copy->m_cxform = src->m_cxform;
    copy->m_xscale = src->m_xscale;
    copy->m_yscale = src->m_yscale;
    copy->m_rotation = src->m_rotation;
    copy->m_visible = src->m_visible;
    copy->events = src->events;
    copy->drawing = src->drawing;
    copy->m_name = std::string(name);
    copy->placement = DisplayObject::Placement{};
    parent->placeChild(copy, depth);
    registerClip(copy);
    std::vector<MovieClip *> created{copy};
    runCreatedFirstFrames(created, true);
}

void Player::removeSprite(avm1::Interpreter &, avm1::StageObject *clip) {
    auto *o = dynamic_cast<DisplayObject *>(static_cast<avm1::Object *>(clip));
    if (!o || !o->parent() || o->removed())
        return;
    double d = depthToScript(o->depth());
    if (d < 0 || d > 1048575)
        return;
    o->parent()->removeChildAt(o->depth());
}

void Player::stopSounds() {
    if (m_sound)
        m_sound->stopAll();
}

void Player::startEventSound(MovieClip *clip, const StartSoundCommand &command) {
    if (!m_sound || !m_movie)
        return;
    const Character *c = m_movie->character(command.soundId);
    if (!c || !c->sound)
        return;
    m_sound->startEventSound(clip->soundTimeline(), command.soundId, *c->sound, command.info);
}

void Player::requestUrl(avm1::Interpreter &vm, avm1::StageObject *base, std::string_view url,
                        std::string_view target, std::uint8_t flags) {
    constexpr std::string_view kFsCommand = "FSCommand:";
    if (url.size() >= kFsCommand.size() && avm1::iequals(url.substr(0, kFsCommand.size()), kFsCommand)) {
        std::string_view command = url.substr(kFsCommand.size());
        if (quitOnFsCommand && avm1::iequals(command, "quit")) {
            if (m_quitTick < 0)
                m_quitTick = static_cast<std::int64_t>(m_ticks);
            return;
        }
        log("fscommand ignored: " + std::string(command) + " " + std::string(target));
        return;
    }
    // Loading for authors: into a clip (a target path the script names) or a level; a URL for a
    // browser window stays ignored.
    const bool variables = flags & 0x80;
    std::string where(target);
    int level = -1;
    if (m_fetch && !(flags & 0x40)) {
        loadTarget(where, level); // a level may not exist yet
        if (level >= 0) {
            m_loads.push_back(
                {variables ? PendingLoad::Variables : PendingLoad::Movie, std::string(url), where});
            return;
        }
    }
    if (m_fetch && (flags & 0x40)) {
        // Variables load into any display object (a text field takes them as its properties), a
        // movie only into a clip.
        avm1::StageObject *s = vm.resolveTarget(where, base);
        auto *object = dynamic_cast<DisplayObject *>(static_cast<avm1::Object *>(s));
        if (object && (variables || object->isTimeline())) {
            m_loads.push_back({variables ? PendingLoad::Variables : PendingLoad::Movie, std::string(url),
                               object->dotPath()});
            return;
        }
    }
    log("getURL ignored: " + std::string(url) + " " + std::string(target));
}

bool Player::loadClip(avm1::Interpreter &vm, avm1::Object *loader, const std::string &url,
                      const Value &target) {
    if (!m_fetch || !loader || url.empty())
        return false;
    std::string where;
    if (target.isNumber()) {
        const double n = target.number();
        if (!(n >= 0 && n < 1e6))
            return false;
        where = "_level" + std::to_string(static_cast<int>(n));
    } else if (target.isObject() && target.object()->asStage()) {
        avm1::StageObject *s = vm.liveClip(target.object()->asStage());
        auto *clip = dynamic_cast<MovieClip *>(static_cast<avm1::Object *>(s));
        if (!clip)
            return false;
        where = clip->dotPath();
    } else {
        where = vm.toString(target);
        int level = -1;
        MovieClip *clip = loadTarget(where, level);
        if (level < 0) {
            avm1::StageObject *base = vm.currentTarget();
            clip = dynamic_cast<MovieClip *>(
                static_cast<avm1::Object *>(vm.resolveTarget(where, base ? base : m_root)));
            if (!clip)
                return false;
            where = clip->dotPath();
        }
    }
    m_loads.push_back({PendingLoad::Movie, url, where, loader});
    return true;
}

bool Player::loadData(avm1::Interpreter &, avm1::Object *receiver, std::string_view url) {
    if (!m_fetch || !receiver)
        return false;
    m_loads.push_back({PendingLoad::Data, std::string(url), {}, receiver});
    return true;
}

MovieClip *Player::loadTarget(const std::string &target, int &level) {
    level = -1;
    if (target.size() > 6 && avm1::iequals(std::string_view(target).substr(0, 6), "_level") &&
        target.find_first_not_of("0123456789", 6) == std::string::npos && target.size() < 14) {
        level = std::stoi(target.substr(6));
        return level == 0 ? m_root : static_cast<MovieClip *>(static_cast<avm1::Object *>(levelClip(level)));
    }
    avm1::StageObject *s = m_vm->resolveTarget(target, m_root);
    return dynamic_cast<MovieClip *>(static_cast<avm1::Object *>(s));
}

void Player::completeLoads() {
    std::vector<PendingLoad> loads;
    loads.swap(m_loads);
    for (const PendingLoad &load : loads) {
        if (!m_root || m_vm->disabled())
            return;
        switch (load.kind) {
        case PendingLoad::Movie:
            if (MovieClip *loaded = completeMovieLoad(load); loaded && load.receiver) {
                // The loaded movie's first frame has run when its loader hears of it.
                runQueue();
                tellLoader(load.receiver, "onLoadInit", Value(static_cast<avm1::Object *>(loaded)));
            }
            break;
        case PendingLoad::Variables:
            completeVariablesLoad(load);
            break;
        case PendingLoad::Data: {
            const auto bytes = m_fetch(load.url);
            if (!bytes)
                log("load failed: " + load.url);
            // What arrived is counted before the receiver hears of it; a failed load leaves the
            // counts of the last one.
            if (bytes) {
                const Value size(static_cast<double>(bytes->size()));
                load.receiver->setOwn("_bytesLoaded", size, avm1::kDontEnum | avm1::kDontDelete);
                load.receiver->setOwn("_bytesTotal", size, avm1::kDontEnum | avm1::kDontDelete);
            }
            Value text = bytes ? Value(std::string(bytes->begin(), bytes->end())) : Value();
            const Value args[] = {text};
            m_vm->callMethod(Value(load.receiver), "onData", args);
            break;
        }
        }
        runQueue();
    }
}

void Player::tellLoader(avm1::Object *loader, std::string_view event, const Value &clip, Value more,
                        Value last) {
    std::vector<Value> args{Value(std::string(event)), clip};
    if (!more.isUndefined() || !last.isUndefined())
        args.push_back(more);
    if (!last.isUndefined())
        args.push_back(last);
    m_vm->callMethod(Value(loader), "broadcastMessage", args);
}

MovieClip *Player::completeMovieLoad(const PendingLoad &load) {
    int level = -1;
    MovieClip *clip = loadTarget(load.target, level);
    if (load.url.empty()) { // unloadMovie
        if (level > 0 && clip) {
            queueUnload(clip);
            m_levels.erase(level);
        } else if (clip && clip != m_root) {
            clip->replaceTimeline(nullptr);
        }
        markChanged();
        return nullptr;
    }
    if (level < 0 && !clip)
        return nullptr;
    const Value target = clip ? Value(static_cast<avm1::Object *>(clip)) : Value();
    const auto bytes = m_fetch(load.url);
    if (!bytes) {
        log("loadMovie failed: " + load.url);
        if (load.receiver)
            tellLoader(load.receiver, "onLoadError", target, Value("URLNotFound"), Value(0.0));
        return nullptr;
    }
    format::ParseOptions options;
    options.lenient = true;
    auto parsed = format::parseMovie(*bytes, options);
    if (!parsed) {
        log("loadMovie failed: " + load.url + ": " + parsed.error().what);
        if (load.receiver)
            tellLoader(load.receiver, "onLoadError", target, Value("LoadNeverCompleted"), Value(0.0));
        return nullptr;
    }
    std::shared_ptr<MovieDef> def = buildMovie(*parsed);
    def->url = load.url;
    m_loadedMovies.push_back(def);
    if (level == 0) {
        log("loadMovie into _level0 ignored: " + load.url);
        return nullptr;
    }
    if (level > 0) {
        if (clip)
            queueUnload(clip);
        auto *root = m_vm->heap().make<MovieClip>(*this, nullptr, nullptr, m_vm->protos().movieClip);
        root->m_level = level;
        m_levels[level] = root;
        registerClip(root);
        clip = root;
    }
    if (load.receiver) {
        const Value loaded(static_cast<avm1::Object *>(clip));
        const Value size(static_cast<double>(bytes->size()));
        tellLoader(load.receiver, "onLoadStart", loaded);
        tellLoader(load.receiver, "onLoadProgress", loaded, size, size);
        tellLoader(load.receiver, "onLoadComplete", loaded, Value(0.0));
        if (clip->removed())
            return nullptr;
    }
    clip->replaceTimeline(def.get());
    return clip;
}

void Player::completeVariablesLoad(const PendingLoad &load) {
    int level = -1;
    avm1::Object *target = loadTarget(load.target, level);
    if (!target && level < 0)
        target = m_vm->resolveTarget(load.target, m_root);
    if (!target)
        return;
    const auto bytes = m_fetch(load.url);
    if (!bytes) {
        log("loadVariables failed: " + load.url);
        return;
    }
    decodeVariables(target, std::string(bytes->begin(), bytes->end()));
    if (auto *clip = dynamic_cast<MovieClip *>(target))
        queueEvent(clip, clipevent::kData);
}

void Player::decodeVariables(avm1::Object *target, const std::string &text) {
    avm1::decodeVariables(*m_vm, target, text);
}

int Player::version() const {
    return m_movie ? m_movie->version : 6;
}

} // namespace swf::display
