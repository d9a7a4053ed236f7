// Loading: URL requests, movies and variables loaded into clips and levels through the host's
// fetch, completed at the start of the next frame.
#include "swf/display/player.h"

#include "swf/avm1/classes/members.h"
#include "swf/avm1/names.h"
#include "swf/format/movie.h"
#include "swf/format/strings.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace swf::display {

using avm1::Value;
namespace clipevent = format::clipevent;

// Turns a getURL into one of three outcomes: an FSCommand handled at once, a load queued on
// m_loads, or a log line. Bit 0x80 of flags picks variables over a movie, and bit 0x40 says the
// target is a path to resolve rather than a level name. Nothing is fetched here; completeLoads
// does the fetching, so the calling script keeps running with the old content.
void Player::requestUrl(avm1::Interpreter &vm, avm1::StageObject *base, std::string_view url,
                        std::string_view target, std::uint8_t flags) {
    constexpr std::string_view kFsCommand = "FSCommand:";
    // The prefix matches without regard to case, so "fscommand:QUIT" also counts; a url shorter
    // than the prefix skips the check.
    if (url.size() >= kFsCommand.size() && avm1::iequals(url.substr(0, kFsCommand.size()), kFsCommand)) {
        std::string_view command = url.substr(kFsCommand.size());
        if (quitOnFsCommand && avm1::iequals(command, "quit")) {
            // Only the first quit records its tick; a negative m_quitTick means none is pending,
            // so later quits keep the earlier tick.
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
    // Without bit 0x40 the target is tried only as a level: "_level2" queues a load even while
    // level 2 does not exist. Any other name falls past the next branch, which needs 0x40, and
    // ends in the log.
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
        // The queued target is the object's dotPath, not the pointer, so completion resolves the
        // path again and finds whatever is there by then.
        auto *object = dynamic_cast<DisplayObject *>(static_cast<avm1::Object *>(s));
        if (object && (variables || object->isTimeline())) {
            m_loads.push_back({variables ? PendingLoad::Variables : PendingLoad::Movie, std::string(url),
                               object->dotPath()});
            return;
        }
    }
    log("getURL ignored: " + std::string(url) + " " + std::string(target));
}

// Queues a movie load on behalf of a loader object and returns whether one was queued. The target
// may be a level number, a clip object or a string; no fetch, no loader, an empty url or an
// unresolvable target queue nothing.
bool Player::loadClip(avm1::Interpreter &vm, avm1::Object *loader, const std::string &url,
                      const Value &target) {
    if (!m_fetch || !loader || url.empty())
        return false;
    std::string where;
    if (target.isNumber()) {
        const double n = target.number();
        // The negated test also rejects NaN; 3.7 becomes "_level3" by truncation.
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
        // A string that is not a level name resolves from the script's current target, or from the
        // root when there is none. A "_levelN" string is kept as is, even for a level not yet
        // made.
        if (level < 0) {
            avm1::StageObject *base = vm.currentTarget();
            clip = dynamic_cast<MovieClip *>(
                static_cast<avm1::Object *>(vm.resolveTarget(where, base ? base : m_root)));
            if (!clip)
                return false;
            where = clip->dotPath();
        }
    }
    // The loader travels as the receiver, so completion can send it its load events.
    m_loads.push_back({PendingLoad::Movie, url, where, loader});
    return true;
}

// Queues a raw text load with no target; the receiver's onData gets the text when completeLoads
// runs. An empty url is still queued.
bool Player::loadData(avm1::Interpreter &, avm1::Object *receiver, std::string_view url) {
    if (!m_fetch || !receiver)
        return false;
    m_loads.push_back({PendingLoad::Data, std::string(url), {}, receiver});
    return true;
}

// A level name is "_level" in any case followed only by digits, with the whole under 14
// characters: at most 7 digits, so stoi cannot overflow. "_level12" sets level to 12; any other
// name leaves -1 and resolves from the root.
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
    // Swapping the queue out means loads that handlers queue during this pass wait for the next
    // call instead of growing the vector being walked.
    std::vector<PendingLoad> loads;
    loads.swap(m_loads);
    for (const PendingLoad &load : loads) {
        // Checked before each load because a handler run by the previous one can disable the
        // interpreter or clear the root; the loads not yet done are then dropped with the local
        // vector.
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
            // A failed data load still calls onData, with undefined in place of the text.
            Value text = bytes ? Value(loadedText(*bytes)) : Value();
            const Value args[] = {text};
            m_vm->callMethod(Value(load.receiver), "onData", args);
            break;
        }
        }
        // The queue runs after every load, so the events it raised, such as a clip's data event,
        // run before the next load starts.
        runQueue();
    }
}

// Calls broadcastMessage on the loader with the event name and clip, then extra arguments: more is
// passed when either more or last is given, so a lone last gets undefined before it.
// onLoadProgress thus receives name, clip, loaded bytes and total bytes.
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
        // A level's clip is queued to unload and its m_levels entry dropped; any other clip is
        // emptied in place; the root is never touched.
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
    // Undefined when the target is a level that does not exist yet; error events then carry
    // undefined.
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
    options.codePage = codePage;
    auto parsed = format::parseMovie(*bytes, options);
    if (!parsed) {
        log("loadMovie failed: " + load.url + ": " + parsed.error().what);
        if (load.receiver)
            tellLoader(load.receiver, "onLoadError", target, Value("LoadNeverCompleted"), Value(0.0));
        return nullptr;
    }
    std::shared_ptr<MovieDef> def = buildMovie(*parsed);
    def->url = load.url;
    // The definition is kept in m_loadedMovies before the _level0 check, so a refused load into
    // _level0 still holds its MovieDef.
    m_loadedMovies.push_back(def);
    if (level == 0) {
        log("loadMovie into _level0 ignored: " + load.url);
        return nullptr;
    }
    // A load into a level makes a fresh root clip for it; the previous clip at that level is
    // queued to unload.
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
        // A handler of these events may have removed the clip; the movie is then not attached and
        // the caller skips onLoadInit.
        if (clip->removed())
            return nullptr;
    }
    clip->replaceTimeline(def.get());
    return clip;
}

void Player::completeVariablesLoad(const PendingLoad &load) {
    int level = -1;
    // A "_levelN" that does not exist gets nothing, since the path fallback below runs only for
    // non-level names.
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
    decodeVariables(target, loadedText(*bytes));
    // Only clips get the data clip event; any other object just takes the values.
    if (auto *clip = dynamic_cast<MovieClip *>(target))
        queueEvent(clip, clipevent::kData);
}

std::string Player::loadedText(std::span<const std::uint8_t> bytes) {
    return format::decodeLoadedText(bytes, m_vm->bytesInCodePage(m_vm->movieVersion()), codePage);
}

void Player::decodeVariables(avm1::Object *target, const std::string &text) {
    avm1::decodeVariables(*m_vm, target, text);
}

} // namespace swf::display
