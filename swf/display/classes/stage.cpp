// Stage: the size of the movie's stage, the scaling settings a host reads, and whether the pointer shows.
#include "swf/avm1/classes/members.h"
#include "swf/avm1/names.h"
#include "swf/display/player.h"

#include <cctype>

namespace swf::display {

using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

namespace {

constexpr const char *kScaleModes[] = {"showAll", "noBorder", "exactFit", "noScale"};

// Alignment letters in the order the player gives them back.
constexpr char kAlignLetters[] = {'L', 'T', 'R', 'B'};

std::string alignText(std::uint8_t bits) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        if (bits & (1u << i))
            s += kAlignLetters[i];
    return s;
}

std::uint8_t parseAlign(std::string_view text) {
    std::uint8_t bits = 0;
    for (char c : text)
        for (int i = 0; i < 4; ++i)
            if (std::toupper(static_cast<unsigned char>(c)) == kAlignLetters[i])
                bits |= 1u << i;
    return bits;
}

} // namespace

void Player::installStageClass() {
    Interpreter &vm = *m_vm;
    Value stageValue = vm.getMember(Value(vm.global()), "Stage");
    Object *stage = stageValue.object();
    if (!stage)
        return;
    Player *player = this;
    auto accessor = [&](const char *name, avm1::NativeFunction::Fn get, avm1::NativeFunction::Fn set) {
        stage->removeOwn(name);
        avm1::Property &p = stage->setOwn(name, Value(), avm1::kDontEnum | avm1::kDontDelete);
        p.getter = vm.newFunction(std::move(get));
        p.setter = vm.newFunction(std::move(set));
    };
    auto ignore = [](Interpreter &, const Value &, Args) { return Value(); };
    accessor(
        "width",
        [player](Interpreter &, const Value &, Args) {
            const MovieDef *m = player->movie();
            return m ? Value((m->frameSize.xMax - m->frameSize.xMin) / 20.0) : Value();
        },
        ignore);
    accessor(
        "height",
        [player](Interpreter &, const Value &, Args) {
            const MovieDef *m = player->movie();
            return m ? Value((m->frameSize.yMax - m->frameSize.yMin) / 20.0) : Value();
        },
        ignore);
    accessor(
        "align",
        [player](Interpreter &, const Value &, Args) { return Value(alignText(player->stageAlign)); },
        [player](Interpreter &vm, const Value &, Args a) {
            // The setters change nothing when called with no value.
            if (!a.empty())
                player->stageAlign = parseAlign(vm.toString(a[0]));
            return Value();
        });
    accessor(
        "scaleMode",
        [player](Interpreter &, const Value &, Args) {
            return Value(kScaleModes[static_cast<int>(player->scaleMode)]);
        },
        [player](Interpreter &vm, const Value &, Args a) {
            // Names are compared without case; anything else is the default.
            if (a.empty())
                return Value();
            const std::string mode = vm.toString(a[0]);
            player->scaleMode = ScaleMode::ShowAll;
            for (int i = 0; i < 4; ++i)
                if (avm1::iequals(mode, kScaleModes[i]))
                    player->scaleMode = static_cast<ScaleMode>(i);
            return Value();
        });

    // Selection: the focus, set by script (there is no keyboard focus to move otherwise).
    Object *selection = vm.newObject();
    vm.global()->setOwn("Selection", Value(selection), avm1::kDontEnum);
    // Moving the focus tells the object losing it (onKillFocus, with the next one), the object
    // getting it (onSetFocus, with the previous one) and then the listeners (onSetFocus, with
    // both); the handlers may move it again.
    vm.setMethod(selection, "setFocus", [player, selection](Interpreter &vm, const Value &, Args a) {
        const Value target = avm1::arg(a, 0);
        avm1::StageObject *s = nullptr;
        if (Object *o = target.object())
            s = o->asStage();
        else if (target.isString())
            s = vm.resolveTarget(target.string(), player->root());
        if (s)
            s = vm.liveClip(s);
        auto *d = s ? dynamic_cast<DisplayObject *>(static_cast<Object *>(s)) : nullptr;
        if (!d && !target.isNullish())
            return Value(false);
        DisplayObject *old = player->focused();
        if (old == d)
            return Value(true);
        auto scriptValue = [](DisplayObject *o) {
            return o ? Value(static_cast<Object *>(o->scriptView())) : Value::null();
        };
        if (old) {
            const Value next[] = {scriptValue(d)};
            vm.callMethod(scriptValue(old), "onKillFocus", next);
        }
        player->setFocus(d);
        if (d) {
            const Value previous[] = {scriptValue(old)};
            vm.callMethod(scriptValue(d), "onSetFocus", previous);
        }
        const Value message[] = {Value("onSetFocus"), scriptValue(old), scriptValue(d)};
        avm1::broadcastMessage(vm, Value(selection), message);
        return Value(true);
    });
    vm.setMethod(selection, "getFocus", [player](Interpreter &, const Value &, Args) {
        DisplayObject *d = player->focused();
        return d ? Value(d->dotPath()) : Value::null();
    });
    for (const char *name : {"getBeginIndex", "getEndIndex", "getCaretIndex"})
        vm.setMethod(selection, name, [](Interpreter &, const Value &, Args) { return Value(-1); });
    vm.setMethod(selection, "setSelection", [](Interpreter &, const Value &, Args) { return Value(); });
    avm1::defineListenerMethods(vm, selection);
    selection->setOwn("_listeners", Value(static_cast<Object *>(vm.newArray())), avm1::kDontEnum);

    // Mouse.show and hide say whether the pointer was shown before.
    if (Object *mouse = vm.getMember(Value(vm.global()), "Mouse").object()) {
        for (bool show : {true, false}) {
            avm1::Property *p = mouse->findOwn(show ? "show" : "hide");
            if (!p)
                continue;
            p->value = Value(
                static_cast<Object *>(vm.newFunction([player, show](Interpreter &, const Value &, Args) {
                    const bool was = player->pointerShown;
                    player->pointerShown = show;
                    return Value(was ? 1 : 0);
                })));
        }
    }
}

} // namespace swf::display
