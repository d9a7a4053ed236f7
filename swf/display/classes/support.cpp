/*
 * Resolves script values to the display objects behind them, and holds small helpers that the
 * display class natives share. thisClip and thisDisplay pass a stage object through the
 * interpreter's liveClip before casting, so both give the clip that is live now or null. targetOf
 * reads an object's own `__target`, which may be an object or a target path string.
 * globalTransform multiplies transforms up the parent chain.
 */
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

namespace swf::display {

using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

Player &playerOf(Interpreter &vm) {
    return static_cast<Player &>(vm.host());
}

Value ignoreCall(Interpreter &, const Value &, avm1::Args) {
    return Value();
}

MovieClip *thisClip(Interpreter &vm, const Value &t) {
    Object *o = t.object();
    if (!o)
        return nullptr;
    avm1::StageObject *s = o->asStage();
    if (!s)
        return nullptr;
    s = vm.liveClip(s);
    return dynamic_cast<MovieClip *>(static_cast<Object *>(s));
}

DisplayObject *thisDisplay(Interpreter &vm, const Value &t) {
    Object *o = t.object();
    if (!o || !o->asStage())
        return nullptr;
    return dynamic_cast<DisplayObject *>(static_cast<Object *>(vm.liveClip(o->asStage())));
}

MovieClip *targetOf(Interpreter &vm, Object *self) {
    if (!self)
        return nullptr;
    avm1::Property *p = self->findOwn("__target");
    if (!p)
        return nullptr;
    Value t = p->value;
    if (t.isObject())
        return thisClip(vm, t);
    if (t.isString()) {
        avm1::StageObject *s = vm.resolveTarget(t.string(), nullptr);
        return s ? dynamic_cast<MovieClip *>(static_cast<Object *>(s)) : nullptr;
    }
    return nullptr;
}

Transform globalTransform(const DisplayObject *o) {
    Transform m;
    // Each parent's transform is multiplied on the left. The loop stops at the object with no
    // parent, so the root's own transform is never part of the result.
    for (const DisplayObject *p = o; p && p->parent(); p = p->parent())
        m = p->transform() * m;
    return m;
}

} // namespace swf::display
