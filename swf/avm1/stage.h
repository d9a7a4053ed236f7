// What the interpreter needs of display objects: names, parents, timelines, numbered properties.
// The display library implements it.
#pragma once

#include "swf/avm1/object.h"

#include <string>
#include <string_view>

namespace swf::avm1 {

class StageObject : public Object {
public:
    using Object::Object;
    StageObject *asStage() override { return this; }

    virtual StageObject *stageParent() const = 0;
    // The parent as `_parent` gives it (it may skip display objects that are no script objects).
    virtual StageObject *scriptParent() const { return stageParent(); }
    virtual StageObject *childByName(std::string_view name) const = 0;
    virtual const std::string &instanceName() const = 0;
    // The name the object had when it was placed: a removed object is found again by it.
    virtual const std::string &placedName() const { return instanceName(); }
    virtual bool removed() const = 0;
    virtual bool isTimeline() const { return false; } // a movie clip (sprite instance or root)
    virtual bool isTextField() const { return false; }
    virtual int level() const { return 0; }
    virtual int version() const = 0; // SWF version of the movie it belongs to

    // Numbered properties of GetProperty/SetProperty (0 _x ... 21 _ymouse).
    virtual Value getProperty(Interpreter &vm, int index) = 0;
    virtual void setProperty(Interpreter &vm, int index, const Value &v) = 0;

    // Timeline control; display objects that are no timelines ignore them.
    virtual void play() {}
    virtual void stop() {}
    virtual void nextFrame() {}
    virtual void prevFrame() {}
    // 1-based frame number or a label; returns false when nothing happened.
    virtual bool gotoFrame(Interpreter &, int /*frame*/, bool /*play*/) { return false; }
    virtual bool gotoLabel(Interpreter &, std::string_view /*label*/, bool /*play*/) { return false; }
    // Runs the frame actions of the frame (number or label) now, as a subroutine.
    virtual void callFrame(Interpreter &, const Value & /*frame*/) {}
    virtual int currentFrame() const { return 0; }
    virtual int totalFrames() const { return 0; }
    virtual int framesLoaded() const { return totalFrames(); }

    StageObject *stageRoot() {
        StageObject *o = this;
        while (StageObject *p = o->stageParent())
            o = p;
        return o;
    }
    // "/a/b" ("/" for a root) and "_level0.a.b".
    std::string slashPath() {
        if (!stageParent())
            return "/";
        std::string p = stageParent()->slashPath();
        if (p != "/")
            p += "/";
        return p + instanceName();
    }
    // True for a clip whose _lockroot is set.
    virtual bool locksRoot() const { return false; }
    // `_root` for code in this object: the nearest clip up from here that locks the root, or the
    // level's root.
    StageObject *scriptRoot() {
        StageObject *o = this;
        while (!o->locksRoot()) {
            StageObject *p = o->stageParent();
            if (!p)
                break;
            o = p;
        }
        return o;
    }
    std::string dotPath() {
        if (!stageParent())
            return "_level" + std::to_string(level());
        return stageParent()->dotPath() + "." + instanceName();
    }
};

} // namespace swf::avm1
