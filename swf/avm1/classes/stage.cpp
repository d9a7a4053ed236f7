// Stage: the movie's fixed stage settings.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

constexpr Member kStage[] = {
    text("scaleMode", "showAll", 0),
    text("align", "", 0),
    boolean("showMenu", true, 0),
};

} // namespace

// The object is stored both as global Stage and in protos().stage, and gets its listener methods
// before the fixed settings scaleMode, align and showMenu.
void installStage(Interpreter &vm) {
    Object *stage = vm.newObject();
    vm.global()->setOwn("Stage", Value(stage), kDontEnum);
    vm.protos().stage = stage;
    defineListenerMethods(vm, stage);
    defineMembers(vm, stage, kStage);
}

} // namespace swf::avm1
