/*
 * A button display object, built on MovieClip, whose children are the characters its button
 * records list for the state it shows. enterFirstFrame starts it at frame 1 in the Up state.
 * showState first drops every child that no record of the new state keeps, then placeState fills
 * the depths the state still lacks. placeState instantiates, positions and registers each missing
 * character, then runs the first frames of the clips it made. markChildren adds tabIndex to what
 * the clip marks for the heap.
 */
#include "swf/display/button.h"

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

using avm1::Value;

Button::Button(Player &player, const Character *character, avm1::Object *proto)
    : MovieClip(player, character, nullptr, proto) {
    m_kind = DisplayKind::Button;
}

void Button::enterFirstFrame() {
    hasRunFrame = true;
    m_currentFrame = 1;
    placeState(ButtonState::Up);
}

void Button::markChildren(avm1::Heap &heap) {
    MovieClip::markChildren(heap);
    // tabIndex is a script value that may reference an object, so it is marked along with the
    // children to keep that object reachable.
    heap.mark(tabIndex);
}

namespace {
bool recordInState(const format::ButtonRecord &r, ButtonState s) {
    return s == ButtonState::Up ? r.stateUp : s == ButtonState::Over ? r.stateOver : r.stateDown;
}
} // namespace

void Button::showState(ButtonState s) {
    if (s == m_state || !m_character || !m_character->button)
        return;
    m_state = s;
    std::vector<int> gone;
    // A child stays only if some record of the new state has its depth and its character id; for
    // example, character 7 at depth 3 survives a switch to Over only when an Over record places 7
    // at depth 3.
    for (const auto &[depth, child] : m_children) {
        bool keep = false;
        for (const format::ButtonRecord &r : m_character->button->records)
            keep = keep ||
                   (recordInState(r, s) && r.depth == depth && r.characterId == child->placement.characterId);
        if (!keep)
            gone.push_back(depth);
    }
    // Removal waits until the scan ends, because removing from m_children while iterating over it
    // would break the loop.
    for (int depth : gone)
        removeChildAt(depth);
    placeState(s);
    m_player.markChanged();
}

void Button::placeState(ButtonState s) {
    if (!m_character || !m_character->button)
        return;
    std::vector<MovieClip *> created;
    for (const format::ButtonRecord &r : m_character->button->records) {
        // Depths still occupied hold characters kept from the previous state, so these are left as
        // they are and not placed again.
        if (!recordInState(r, s) || childAt(r.depth))
            continue;
        const Character *c = movieDef()->character(r.characterId);
        // Buttons are never placed inside a button, and neither is any character that canHold
        // refuses.
        if (!c || c->kind == CharacterKind::Button || !canHold(c))
            continue;
        DisplayObject *o = m_player.instantiate(c, r.characterId);
        if (!o)
            continue;
        o->m_transform = Transform::fromFormat(r.matrix);
        o->readScales();
        o->m_cxform = r.colorTransform;
        o->placement = Placement{1, r.characterId, 0};
        if (o->isTimeline() || o->isTextField())
            o->m_name = m_player.nextInstanceName();
        placeChild(o, r.depth);
        if (auto *clip = dynamic_cast<MovieClip *>(o)) {
            m_player.registerClip(clip);
            created.push_back(clip);
        }
        if (auto *et = dynamic_cast<EditText *>(o))
            et->bind();
    }
    // First frames run only after every character of the state is placed, so their scripts see the
    // whole state.
    m_player.runCreatedFirstFrames(created);
}

} // namespace swf::display
