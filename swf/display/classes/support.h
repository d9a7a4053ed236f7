// What the display classes share: the display object behind a script value.
#pragma once

#include "swf/avm1/interpreter.h"
#include "swf/display/displayobject.h"

namespace swf::display {

// The live clip or display object a script value refers to, or null.
MovieClip *thisClip(avm1::Interpreter &vm, const avm1::Value &t);
DisplayObject *thisDisplay(avm1::Interpreter &vm, const avm1::Value &t);
// The clip a Color or Sound object is bound to.
MovieClip *targetOf(avm1::Interpreter &vm, avm1::Object *self);
// The transform from the object's coordinates to the stage's.
Transform globalTransform(const DisplayObject *o);

} // namespace swf::display
