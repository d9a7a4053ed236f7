/*
 * Loads a SWF into a fresh interpreter and root clip, answers host queries by path, and serves the
 * interpreter's host callbacks: logging, timers, level lookup, instantiation, duplicating and
 * removing sprites, and sounds. Each entry point that runs movie script goes through `guarded`,
 * which turns an escaping exception into one log line and stops the scripts. It also empties the
 * action queues so nothing half-run continues. `unload` drops every pointer into the interpreter's
 * heap before the interpreter itself, and `load` calls it only after a successful parse, so a bad
 * file leaves the playing movie in place.
 */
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

// The log line count is reset on entry, so the 50-line cap applies to each guarded call. The
// note's destructor reports dropped lines whether `f` returns or throws.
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
    // Queued items left by the failed run are discarded and the drain flag is cleared, so the next
    // `runQueue` starts from an empty queue.
    m_init.clear();
    m_high.clear();
    m_normal.clear();
    m_draining = false;
    if (m_vm)
        m_vm->recover("Scripts stopped: " + why + ".");
    return false;
}

bool Player::guardedCall(const std::function<void()> &f) {
    return guarded(f);
}

Player::Player() : m_start(std::chrono::steady_clock::now()) {}

Player::~Player() {
    unload();
}

// The sound layer is told only while a root exists, so this comes before `m_root` is cleared.
// Clips, levels, focus and intervals point into the interpreter's heap, so they are cleared before
// `m_vm` is reset.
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
    resetInput();
    m_vm.reset();
    m_movie.reset();
    m_parsed.reset();
    m_uncompressed.clear();
    m_halted = false;
    m_quitTick = -1;
    m_changed = true;
}

bool Player::load(std::span<const std::uint8_t> bytes, std::string &error) {
    // The first byte may be 'F', 'C' or 'Z' before "WS"; anything shorter than the 8-byte header
    // is refused. For example, "CWS" plus five more bytes passes this check.
    if (bytes.size() < 8 ||
        !((bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z') && bytes[1] == 'W' && bytes[2] == 'S')) {
        error = "not a SWF movie (no FWS or CWS signature)";
        return false;
    }
    format::ParseOptions options;
    options.lenient = true;
    options.codePage = codePage;
    std::optional<format::ParseResult<format::Movie>> parsed;
    std::shared_ptr<MovieDef> def;
    try {
        // A memory failure during parsing or building returns false here, before `unload`, so the
        // current movie is untouched.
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
    // Reached only after a successful parse; from here on, the old movie is gone.
    unload();
    m_parsed = std::make_unique<format::Movie>(std::move(**parsed));
    def->url = movieUrl;
    m_movie = def;
    // Without a colour in the movie, the stage is white and stays open to the first
    // SetBackgroundColor tag.
    m_background = def->background.value_or(format::Rgba{255, 255, 255, 255});
    m_backgroundChosen = def->background.has_value();
    m_vm = std::make_unique<avm1::Interpreter>(*this, def->version);
    m_vm->setCodePage(codePage);
    m_vm->limits() = limits;
    // The tighter of the host's and the movie's recursion limits wins; for example, host 256 and
    // movie 64 gives 64.
    m_vm->limits().maxRecursion = std::min<int>(limits.maxRecursion, def->maxRecursion);
    installDisplayClasses();
    m_start = std::chrono::steady_clock::now();
    m_ticks = 0;
    m_instanceCounter = 0;
    m_unboundSound = 0;
    // Stage-wide settings go back to their defaults for each new movie.
    quality = Quality::High;
    focusRect = true;
    soundBufferTime = 5;
    stageAlign = 0;
    scaleMode = ScaleMode::ShowAll;
    pointerShown = true;

    // The root has no character; its timeline is the movie's own.
    MovieClip *root = m_vm->heap().make<MovieClip>(*this, nullptr, &def->root, m_vm->protos().movieClip);
    root->m_name = "";
    m_root = root;
    // The movie's scripts find the player's version in a variable of the root.
    root->setOwn("$version", avm1::Value(avm1::kPlayerVersion));
    registerClip(root);
    // A failure in the first frame's scripts stops them, but the movie still counts as loaded and
    // `load` returns true.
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
    // If the guard catches a failure, this returns empty text, not nullopt.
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
        // Bound text fields pick up the new value here, so drawing runs no script.
        refreshBoundText(m_root);
    });
    return ok;
}

bool Player::gotoFrame(std::string_view target, int frame, bool play) {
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
        // The host counts frames from 0 and the clip from 1, so host frame 0 becomes frame 1.
        t->gotoFrame(*m_vm, frame + 1, play);
        runQueue();
        refreshBoundText(m_root);
    });
    return found;
}

std::optional<std::string> Player::getProperty(std::string_view target, int index) {
    // Only indices 0 to 21 are accepted; anything else returns nullopt without touching the movie.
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
    guarded([this] {
        advanceUnguarded();
        // What moved under a still pointer rolls over and out as if the pointer had moved.
        inputAfterFrame();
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
    // For example, a 450-character line reaches the host as its first 300 characters followed by
    // "... (450 characters)".
    m_logHandler(std::string(text.substr(0, kMaxLogLine)) + "... (" + std::to_string(text.size()) +
                 " characters)");
}

void Player::log(std::string_view text) {
    // Lines past the 50th are still counted, so `noteDroppedLogLines` can report them. For
    // example, 70 lines in one call show 50, then "20 more log lines of this movie were dropped."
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
    // This goes out through `emitLog` directly, so the per-call cap never hides it.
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
    // A fixed tick wins: 10 ticks at 40 ms read as 400. With the frame clock, 24 ticks at 12 fps
    // read as 2000. Otherwise it is wall time since the last load.
    if (fixedTickMs > 0)
        return static_cast<double>(m_ticks) * fixedTickMs;
    if (frameClock && frameRate() > 0)
        return static_cast<double>(m_ticks) * 1000.0 / frameRate();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
}

std::string Player::nextInstanceName() {
    // The counter is reset by `load`, so the first name after a load is "instance1".
    return "instance" + std::to_string(++m_instanceCounter);
}

void Player::registerClip(MovieClip *clip) {
    // Inserting at the front keeps `m_execution` newest first.
    m_execution.insert(m_execution.begin(), clip);
}

Value Player::registeredClass(std::uint16_t characterId) {
    // The class registered for the linkage name of a sprite.
    avm1::Property *reg = m_vm->global()->findOwn("__registeredClasses");
    if (!reg || !reg->value.object())
        return Value();
    Value found;
    // Every export naming this character is checked; when several have object constructors, the
    // last one found wins.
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
    // A sprite whose registered class has an object `prototype` takes that prototype in place of
    // MovieClip's.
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
    // Character kinds not listed give nullptr, and callers must handle it.
    default:
        return nullptr;
    }
}

MovieClip *Player::createEmptyClip() {
    return m_vm->heap().make<MovieClip>(*this, nullptr, nullptr, m_vm->protos().movieClip);
}

void Player::cloneSprite(avm1::Interpreter &, avm1::StageObject *source, std::string_view name, int depth) {
    auto *src = dynamic_cast<MovieClip *>(static_cast<avm1::Object *>(source));
    // The copy goes only where the parent could hold another instance of the source's character.
    if (!src || !src->parent() || !src->parent()->canHold(src->character()))
        return;
    MovieClip *parent = src->parent();
    // A clip without a character is copied as an empty clip.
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
    // The copy keeps the source's look and events, but drops its timeline placement, so it is
    // treated as made by script.
    copy->placement = DisplayObject::Placement{};
    parent->placeChild(copy, depth);
    registerClip(copy);
    std::vector<MovieClip *> created{copy};
    // Passing true runs the copy's construct events now, inside the script that called duplicate.
    runCreatedFirstFrames(created, true);
}

void Player::removeSprite(avm1::Interpreter &, avm1::StageObject *clip) {
    auto *o = dynamic_cast<DisplayObject *>(static_cast<avm1::Object *>(clip));
    if (!o || !o->parent() || o->removed())
        return;
    double d = depthToScript(o->depth());
    // Only objects whose depth, as scripts see it, lies in 0 to 1048575 can be removed this way;
    // others stay.
    if (d < 0 || d > 1048575)
        return;
    o->parent()->removeChildAt(o->depth());
}

void Player::stopSounds() {
    if (m_sound)
        m_sound->stopAll();
}

void Player::startEventSound(MovieClip *clip, const StartSoundCommand &command) {
    // Without a sink or a movie, the start command is dropped silently.
    if (!m_sound || !m_movie)
        return;
    const Character *c = m_movie->character(command.soundId);
    if (!c || !c->sound)
        return;
    m_sound->startEventSound(clip->soundTimeline(), command.soundId, *c->sound, command.info);
}

int Player::version() const {
    // Without a movie, version 6 is reported.
    return m_movie ? m_movie->version : 6;
}

} // namespace swf::display
