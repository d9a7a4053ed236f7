// What the display classes share: the display object behind a script value.
#pragma once

#include "swf/avm1/classes/members.h"
#include "swf/avm1/interpreter.h"
#include "swf/display/button.h"
#include "swf/display/edittext.h"
#include "swf/display/movieclip.h"

namespace swf::display {

class Player;

// The player whose movie the interpreter runs: every display class native reaches it this way.
Player &playerOf(avm1::Interpreter &vm);

// A method of a display class: not listed by for..in, but a script may delete or replace it.
// Names of later versions are hidden from older movies (see avm1::defineMembers).
constexpr avm1::Member displayMethod(std::string_view name, avm1::Native fn, std::uint8_t since = 0) {
    return avm1::method(name, fn, avm1::kDontEnum, since);
}

// A native that does nothing and returns undefined (the methods of a desktop player that a
// lesson reader has no use for, such as dragging).
avm1::Value ignoreCall(avm1::Interpreter &vm, const avm1::Value &t, avm1::Args a);

// The live clip or display object a script value refers to, or null.
MovieClip *thisClip(avm1::Interpreter &vm, const avm1::Value &t);
DisplayObject *thisDisplay(avm1::Interpreter &vm, const avm1::Value &t);
// The clip a Color or Sound object is bound to.
MovieClip *targetOf(avm1::Interpreter &vm, avm1::Object *self);
// The transform from the object's coordinates to the stage's.
Transform globalTransform(const DisplayObject *o);
// Whether the fills a clip drew by script cover a point of its own (twips).
bool drawingContains(const MovieClip &clip, double x, double y);

} // namespace swf::display
