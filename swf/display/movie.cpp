/*
 * Converts a parsed movie's tag list into the MovieDef the player runs: a dictionary of characters
 * keyed by id, timelines as lists of per-frame commands, and movie-wide settings. buildMovie runs
 * addDefinitions over the top-level tags first and then buildTimeline over the same tags for the
 * root timeline. addDefinitions in turn calls buildTimeline on each sprite's own tags. Action
 * bytes become avm1 programs tagged with the movie's version, and frame labels are looked up
 * without regard to case.
 */
#include "swf/display/movie.h"

#include "swf/avm1/names.h"
#include "swf/avm1/program.h"
#include "swf/format/strings.h"

#include <algorithm>
#include <type_traits>

namespace swf::display {

namespace fmt = swf::format;

namespace {

using avm1::iequals;

// The version is stored both in the shared Program and beside it in Code.
avm1::Code makeCode(const std::vector<std::uint8_t> &bytes, int version) {
    avm1::Code c;
    c.program = std::make_shared<avm1::Program>(bytes, version);
    c.version = version;
    return c;
}

// Copies a PlaceObject2 into a command; each clip action record becomes a handler keeping its
// event flags and key code next to its compiled code.
PlaceCommand fromPlace2(const fmt::PlaceObject2 &p, int version) {
    PlaceCommand c;
    c.depth = p.depth;
    c.move = p.move;
    c.characterId = p.characterId;
    c.matrix = p.matrix;
    c.colorTransform = p.colorTransform;
    c.ratio = p.ratio;
    c.name = p.name;
    c.clipDepth = p.clipDepth;
    if (p.clipActions)
        for (const auto &r : p.clipActions->records)
            c.events.push_back({r.eventFlags, makeCode(r.actions, version), r.keyCode});
    return c;
}

// Control tags of one timeline into frames.
void buildTimeline(const std::vector<fmt::Tag> &tags, int version, TimelineDef &tl, int declaredFrames) {
    // The timeline starts with one empty frame; each ShowFrame closes the current frame by opening
    // the next, so commands go to frames.back().
    tl.frames.assign(1, {});
    std::shared_ptr<SoundStreamDef> stream;
    for (const fmt::Tag &tag : tags) {
        std::visit(
            [&](const auto &t) {
                using T = std::decay_t<decltype(t)>;
                auto &frame = tl.frames.back();
                if constexpr (std::is_same_v<T, fmt::ShowFrame>) {
                    tl.frames.emplace_back();
                } else if constexpr (std::is_same_v<T, fmt::PlaceObject>) {
                    PlaceCommand c;
                    c.depth = t.depth;
                    c.characterId = t.characterId;
                    c.matrix = t.matrix;
                    c.colorTransform = t.colorTransform;
                    frame.push_back(std::move(c));
                } else if constexpr (std::is_same_v<T, fmt::PlaceObject2>) {
                    frame.push_back(fromPlace2(t, version));
                } else if constexpr (std::is_same_v<T, fmt::RemoveObject>) {
                    frame.push_back(RemoveCommand{t.depth});
                } else if constexpr (std::is_same_v<T, fmt::RemoveObject2>) {
                    frame.push_back(RemoveCommand{t.depth});
                } else if constexpr (std::is_same_v<T, fmt::DoAction>) {
                    frame.push_back(ActionCommand{makeCode(t.actions, version)});
                } else if constexpr (std::is_same_v<T, fmt::DoInitAction>) {
                    frame.push_back(InitActionCommand{t.spriteId, makeCode(t.actions, version)});
                } else if constexpr (std::is_same_v<T, fmt::SetBackgroundColor>) {
                    frame.push_back(BackgroundCommand{t.color});
                } else if constexpr (std::is_same_v<T, fmt::FrameLabel>) {
                    // A label names the frame in progress, counted from 1: before any ShowFrame
                    // frames.size() is 1, so a label in the first frame gets 1.
                    tl.labels.emplace_back(t.name, static_cast<int>(tl.frames.size()));
                } else if constexpr (std::is_same_v<T, fmt::StartSound>) {
                    frame.push_back(StartSoundCommand{t.soundId, t.info});
                } else if constexpr (std::is_same_v<T, fmt::SoundStreamHead>) {
                    // Only the first head counts; later heads in the same timeline are ignored.
                    if (!stream) {
                        stream = std::make_shared<SoundStreamDef>();
                        stream->head = t;
                    }
                } else if constexpr (std::is_same_v<T, fmt::SoundStreamBlock>) {
                    // The first block of a frame counts; blocks before the head have no format.
                    const int f = static_cast<int>(tl.frames.size());
                    // f counts frames from 1 as labels do; a block whose frame already has one is
                    // dropped.
                    if (stream && (stream->blocks.empty() || stream->blocks.back().frame < f))
                        stream->blocks.push_back({f, t.data});
                }
            },
            tag);
    }
    // The frame after the last ShowFrame holds nothing (End follows) unless tags came after it.
    // Such an unfinished frame, like a body without End, is still loading as the player sees it:
    // the playhead reaches it once and waits there instead of looping.
    bool hasEnd = !tags.empty() && std::holds_alternative<fmt::End>(tags.back());
    // Example: ShowFrame, ShowFrame, End gives three frames, the last empty, so it is not
    // unfinished, is popped, and two frames loop. With a PlaceObject between the second ShowFrame
    // and End the third frame stays and the timeline does not loop. A single frame is never
    // counted as unfinished.
    bool unfinished = !tl.frames.back().empty() && tl.frames.size() > 1;
    if (tl.frames.size() > 1 && tl.frames.back().empty())
        tl.frames.pop_back();
    tl.loops = hasEnd && !unfinished;
    // The declared count is what scripts read; the frames that exist are what plays.
    tl.frameCount = std::max(1, declaredFrames);
    if (stream) {
        const int frames = static_cast<int>(tl.frames.size());
        // Blocks past the last frame kept go; after a pop, a block in the popped frame numbers
        // frames + 1 and is dropped. A stream left with no block is not attached.
        std::erase_if(stream->blocks, [&](const SoundStreamDef::Block &b) { return b.frame > frames; });
        if (!stream->blocks.empty())
            tl.stream = std::move(stream);
    }
}

// Registers each defining tag of the given list in def.dictionary; tags inside a sprite body go
// only to buildTimeline, not through this scan.
void addDefinitions(const std::vector<fmt::Tag> &tags, MovieDef &def) {
    for (const fmt::Tag &tag : tags) {
        std::visit(
            [&](const auto &t) {
                using T = std::decay_t<decltype(t)>;
                // Returns null for an id already present, so every branch below leaves the first
                // definition untouched.
                auto add = [&](std::uint16_t id, CharacterKind kind) -> Character * {
                    if (def.dictionary.count(id))
                        return nullptr; // the first definition wins
                    Character &c = def.dictionary[id];
                    c.id = id;
                    c.kind = kind;
                    return &c;
                };
                if constexpr (std::is_same_v<T, fmt::DefineShape>) {
                    if (Character *c = add(t.id, CharacterKind::Shape))
                        c->bounds = t.bounds;
                } else if constexpr (std::is_same_v<T, fmt::DefineMorphShape>) {
                    if (Character *c = add(t.id, CharacterKind::MorphShape))
                        c->bounds = t.startBounds;
                } else if constexpr (std::is_same_v<T, fmt::DefineBits> ||
                                     std::is_same_v<T, fmt::DefineBitsJpeg2> ||
                                     std::is_same_v<T, fmt::DefineBitsJpeg3>) {
                    add(t.id, CharacterKind::Bitmap);
                } else if constexpr (std::is_same_v<T, fmt::DefineBitsLossless>) {
                    if (Character *c = add(t.id, CharacterKind::Bitmap))
                        c->bounds = fmt::Rect{0, t.width * 20, 0, t.height * 20};
                } else if constexpr (std::is_same_v<T, fmt::DefineFont> ||
                                     std::is_same_v<T, fmt::DefineFont2>) {
                    add(t.id, CharacterKind::Font);
                } else if constexpr (std::is_same_v<T, fmt::DefineText>) {
                    if (Character *c = add(t.id, CharacterKind::StaticText))
                        c->bounds = t.bounds;
                } else if constexpr (std::is_same_v<T, fmt::DefineEditText>) {
                    if (Character *c = add(t.id, CharacterKind::EditText)) {
                        c->bounds = t.bounds;
                        c->editText = std::make_shared<fmt::DefineEditText>(t);
                    }
                } else if constexpr (std::is_same_v<T, fmt::DefineButton>) {
                    if (Character *c = add(t.id, CharacterKind::Button)) {
                        c->button = std::make_shared<ButtonDef>();
                        c->button->records = t.records;
                        // The single action list of a DefineButton becomes one condition entry for
                        // the OverDown to OverUp transition; an empty list adds none.
                        if (!t.actions.empty())
                            c->button->actions.push_back(
                                {fmt::buttoncond::kOverDownToOverUp, makeCode(t.actions, def.version)});
                    }
                } else if constexpr (std::is_same_v<T, fmt::DefineButton2>) {
                    if (Character *c = add(t.id, CharacterKind::Button)) {
                        c->button = std::make_shared<ButtonDef>();
                        c->button->records = t.records;
                        c->button->trackAsMenu = t.trackAsMenu;
                        for (const fmt::ButtonCondAction &a : t.actions)
                            c->button->actions.push_back({a.conditions, makeCode(a.actions, def.version)});
                    }
                } else if constexpr (std::is_same_v<T, fmt::DefineButtonSound>) {
                    auto it = def.dictionary.find(t.buttonId);
                    // Sounds attach only to a button already defined, and only once: a later
                    // DefineButtonSound for it, or one naming a non-button id, is ignored.
                    if (it != def.dictionary.end() && it->second.button && it->second.button->sounds.empty())
                        for (const fmt::ButtonSound &s : t.sounds)
                            it->second.button->sounds.push_back({s.soundId, s.info});
                } else if constexpr (std::is_same_v<T, fmt::DefineSprite>) {
                    if (Character *c = add(t.id, CharacterKind::Sprite)) {
                        c->timeline = std::make_shared<TimelineDef>();
                        buildTimeline(t.tags, def.version, *c->timeline, t.frameCount);
                    }
                } else if constexpr (std::is_same_v<T, fmt::DefineSound>) {
                    if (Character *c = add(t.id, CharacterKind::Sound))
                        c->sound = std::make_shared<fmt::DefineSound>(t);
                } else if constexpr (std::is_same_v<T, fmt::DefineVideoStream>) {
                    // A video covers its stream's rectangle.
                    if (Character *c = add(t.id, CharacterKind::Video))
                        c->bounds = {0, t.width * 20, 0, t.height * 20};
                } else if constexpr (std::is_same_v<T, fmt::ExportAssets>) {
                    // Names are keyed in ASCII lower case so lookups ignore case; a later export
                    // of the same name overwrites the earlier id.
                    for (const auto &a : t.assets)
                        def.exports[fmt::asciiLower(a.name)] = a.id;
                } else if constexpr (std::is_same_v<T, fmt::ScriptLimits>) {
                    // Zero or negative limits leave the defaults in place.
                    if (t.maxRecursionDepth > 0)
                        def.maxRecursion = t.maxRecursionDepth;
                    if (t.scriptTimeoutSeconds > 0)
                        def.scriptTimeoutSeconds = t.scriptTimeoutSeconds;
                } else if constexpr (std::is_same_v<T, fmt::SetBackgroundColor>) {
                    // Nothing is defined here; buildMovie reads the background from the first
                    // SetBackgroundColor.
                    static_cast<void>(t);
                }
            },
            tag);
    }
}

} // namespace

// Returns the frame of the first label matching in any case, or 0 when none does; 0 is never a
// label's frame since labels count from 1.
int TimelineDef::frameOfLabel(std::string_view label) const {
    for (const auto &[name, frame] : labels)
        if (iequals(name, label))
            return frame;
    return 0;
}

std::shared_ptr<MovieDef> buildMovie(const fmt::Movie &movie) {
    auto def = std::make_shared<MovieDef>();
    def->version = movie.header.version;
    def->frameSize = movie.header.frameSize;
    def->frameRate = movie.header.frameRateFps();
    // A rate of zero or less, as a header rate of 0 gives, becomes 12.
    if (def->frameRate <= 0)
        def->frameRate = 12;
    def->warnings = movie.warnings;
    addDefinitions(movie.tags, *def);
    buildTimeline(movie.tags, def->version, def->root, movie.header.frameCount);
    def->hasSound = def->root.stream != nullptr;
    // The movie has sound if the root has a stream, any Sound character is defined, or any sprite
    // timeline has a stream.
    for (const auto &[id, c] : def->dictionary)
        if (c.kind == CharacterKind::Sound || (c.timeline && c.timeline->stream))
            def->hasSound = true;
    // The first top-level SetBackgroundColor wins; those inside sprite bodies are not looked at
    // here.
    for (const fmt::Tag &tag : movie.tags)
        if (auto *bg = std::get_if<fmt::SetBackgroundColor>(&tag)) {
            def->background = bg->color;
            break;
        }
    return def;
}

} // namespace swf::display
