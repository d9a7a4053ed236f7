/*
 * Builds a static scene of a movie at one root frame by replaying its placement tags with no
 * scripts. sceneAtFrame indexes sprite and button definitions into a Walker, counts ShowFrame tags
 * to clamp the frame, then asks the Walker for the root display list and turns it into display
 * items. items recurses: sprites show their own list at a local frame, buttons their up-state
 * records, both up to kMaxSpriteNesting deep. The last SetBackgroundColor any listAt call passes,
 * root or nested, becomes the scene's background.
 */
#include "swf/render/timeline.h"

#include "swf/render/detail.h"

#include <map>
#include <unordered_map>

namespace swf::render {

using namespace swf::format;

namespace {

struct Placement {
    std::uint16_t id = 0;
    Matrix matrix;
    format::ColorTransform cx;
    std::uint16_t ratio = 0;
    std::uint16_t clipDepth = 0;
    int placedFrame = 1; // frame of the timeline where this instance appeared
};

struct Walker {
    const Library &lib;
    std::unordered_map<std::uint16_t, const DefineSprite *> sprites;
    std::unordered_map<std::uint16_t, std::vector<ButtonRecord>> buttons;
    Rgba background{255, 255, 255, 255};

    // The display list of a timeline after `frame` frames (1-based).
    std::map<std::uint16_t, Placement> listAt(const std::vector<Tag> &tags, int frame) {
        std::map<std::uint16_t, Placement> list;
        int current = 1;
        for (const Tag &tag : tags) {
            if (std::holds_alternative<ShowFrame>(tag)) {
                // A ShowFrame closes frame `current`; for frame 1 the walk stops at the first
                // ShowFrame, so later tags are never applied.
                if (current >= frame)
                    break;
                ++current;
            } else if (const auto *p = std::get_if<PlaceObject>(&tag)) {
                // PlaceObject replaces the whole placement, so ratio and clip depth fall back to
                // zero.
                list[p->depth] = {
                    p->characterId, p->matrix, p->colorTransform.value_or(format::ColorTransform{}), 0, 0,
                    current};
            } else if (const auto *p2 = std::get_if<PlaceObject2>(&tag)) {
                auto it = list.find(p2->depth);
                // A character on a non-move, or a move onto an empty depth, starts a fresh
                // instance whose placedFrame is now; a move with a character at an occupied depth
                // only swaps the id and keeps the other fields.
                if (p2->characterId && (!p2->move || it == list.end())) {
                    Placement pl;
                    pl.id = *p2->characterId;
                    pl.placedFrame = current;
                    it = list.insert_or_assign(p2->depth, pl).first;
                } else if (it == list.end()) {
                    // A move with no character onto an empty depth has nothing to modify and is
                    // ignored.
                    continue;
                } else if (p2->characterId) {
                    it->second.id = *p2->characterId;
                }
                Placement &pl = it->second;
                if (p2->matrix)
                    pl.matrix = *p2->matrix;
                if (p2->colorTransform)
                    pl.cx = *p2->colorTransform;
                if (p2->ratio)
                    pl.ratio = *p2->ratio;
                if (p2->clipDepth)
                    pl.clipDepth = *p2->clipDepth;
            } else if (const auto *r = std::get_if<RemoveObject>(&tag)) {
                list.erase(r->depth);
            } else if (const auto *r2 = std::get_if<RemoveObject2>(&tag)) {
                list.erase(r2->depth);
            } else if (const auto *bg = std::get_if<SetBackgroundColor>(&tag)) {
                background = bg->color;
            }
        }
        return list;
    }

    std::vector<DisplayItem> items(const std::map<std::uint16_t, Placement> &list, int frame, int nesting) {
        std::vector<DisplayItem> out;
        for (const auto &[depth, pl] : list) {
            DisplayItem item;
            item.characterId = pl.id;
            item.depth = depth;
            item.clipDepth = pl.clipDepth;
            item.matrix = toQTransform(pl.matrix);
            item.colorTransform = ColorTransform::fromFormat(pl.cx);
            item.ratio = pl.ratio;
            if (auto kind = lib.kindOf(pl.id)) {
                item.kind = *kind;
                if (item.kind == ItemKind::EditText) {
                    // The record itself is in the library; take its initial state.
                    if (const auto *e = std::get_if<DefineEditText>(lib.impl().find(pl.id)))
                        item.editText = EditTextState::initial(*e);
                }
            } else if (auto s = sprites.find(pl.id); s != sprites.end() && nesting < kMaxSpriteNesting) {
                // A frameCount of zero counts as one so the modulo below never divides by zero.
                const int count = std::max<int>(1, s->second->frameCount);
                // A sprite placed at frame 3 of a 3-frame sprite and asked at frame 7 gives (7 -
                // 3) % 3 + 1 = 2; placedFrame never exceeds frame, since listAt keeps only
                // placements made by then.
                const int local = (frame - pl.placedFrame) % count + 1;
                item.children = items(listAt(s->second->tags, local), local, nesting + 1);
            } else if (auto b = buttons.find(pl.id); b != buttons.end() && nesting < kMaxSpriteNesting) {
                std::map<std::uint16_t, Placement> up;
                for (const ButtonRecord &r : b->second)
                    if (r.stateUp)
                        up[r.depth] = {r.characterId, r.matrix, r.colorTransform, 0, 0, frame};
                item.children = items(up, frame, nesting + 1);
            } else {
                // Characters with no kind, sprite or button, and sprites or buttons past the
                // nesting limit, are left out of the scene.
                continue;
            }
            out.push_back(std::move(item));
        }
        return out;
    }
};

} // namespace

Scene sceneAtFrame(const Movie &movie, const Library &library, int frame) {
    Walker w{library, {}, {}, {}};
    for (const Tag &tag : movie.tags) {
        if (const auto *s = std::get_if<DefineSprite>(&tag))
            w.sprites.emplace(s->id, s);
        else if (const auto *b = std::get_if<DefineButton>(&tag))
            w.buttons.emplace(b->id, b->records);
        else if (const auto *b2 = std::get_if<DefineButton2>(&tag))
            w.buttons.emplace(b2->id, b2->records);
    }
    int frames = 0;
    for (const Tag &tag : movie.tags)
        frames += std::holds_alternative<ShowFrame>(tag);
    // With no ShowFrame the frame becomes 1; asking frame 10 of a 4-frame movie gives 4.
    frame = std::clamp(frame, 1, std::max(1, frames));
    Scene scene;
    scene.library = &library;
    scene.frameSize = movie.header.frameSize;
    scene.items = w.items(w.listAt(movie.tags, frame), frame, 0);
    scene.background = w.background;
    return scene;
}

} // namespace swf::render
