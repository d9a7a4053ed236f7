// Stage: the size of the movie's stage, the scaling settings a host reads, and whether the pointer shows.
#include "swf/avm1/classes/members.h"
#include "swf/avm1/names.h"
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

#include <cctype>
#include <utility>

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
    // The stage's size is the movie's; align and scaleMode are kept for the host. The setters
    // change nothing when called with no value; scale modes are compared without case, and
    // anything else is the default.
    static constexpr avm1::Member kStageMembers[] = {
        avm1::accessor(
            "width",
            [](Interpreter &vm, const Value &, Args) {
                const MovieDef *m = playerOf(vm).movie();
                return m ? Value((m->frameSize.xMax - m->frameSize.xMin) / 20.0) : Value();
            },
            ignoreCall, avm1::kDontEnum | avm1::kDontDelete),
        avm1::accessor(
            "height",
            [](Interpreter &vm, const Value &, Args) {
                const MovieDef *m = playerOf(vm).movie();
                return m ? Value((m->frameSize.yMax - m->frameSize.yMin) / 20.0) : Value();
            },
            ignoreCall, avm1::kDontEnum | avm1::kDontDelete),
        avm1::accessor(
            "align",
            [](Interpreter &vm, const Value &, Args) { return Value(alignText(playerOf(vm).stageAlign)); },
            [](Interpreter &vm, const Value &, Args a) {
                if (!a.empty())
                    playerOf(vm).stageAlign = parseAlign(vm.toString(a[0]));
                return Value();
            },
            avm1::kDontEnum | avm1::kDontDelete),
        avm1::accessor(
            "scaleMode",
            [](Interpreter &vm, const Value &, Args) {
                return Value(kScaleModes[static_cast<int>(playerOf(vm).scaleMode)]);
            },
            [](Interpreter &vm, const Value &, Args a) {
                if (a.empty())
                    return Value();
                Player &player = playerOf(vm);
                const std::string mode = vm.toString(a[0]);
                player.scaleMode = ScaleMode::ShowAll;
                for (int i = 0; i < 4; ++i)
                    if (avm1::iequals(mode, kScaleModes[i]))
                        player.scaleMode = static_cast<ScaleMode>(i);
                return Value();
            },
            avm1::kDontEnum | avm1::kDontDelete),
    };
    // The class's own placeholders give way to these (and move to the end of its names).
    for (const avm1::Member &m : kStageMembers)
        stage->removeOwn(m.name);
    avm1::defineMembers(vm, stage, kStageMembers);

    // Selection: the focus, set by script, by Tab or by a press on a field.
    // Moving the focus tells the object losing it (onKillFocus, with the next one), the object
    // getting it (onSetFocus, with the previous one) and then the listeners (onSetFocus, with
    // both); the handlers may move it again.
    static constexpr avm1::Member kSelectionMembers[] = {
        displayMethod("setFocus",
                      [](Interpreter &vm, const Value &, Args a) {
                          Player *player = &playerOf(vm);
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
                          if (player->focused() != d)
                              player->moveFocus(d, false);
                          return Value(true);
                      }),
        displayMethod("getFocus",
                      [](Interpreter &vm, const Value &, Args) {
                          DisplayObject *d = playerOf(vm).focused();
                          return d ? Value(d->dotPath()) : Value::null();
                      }),
        // The selection of the focused field; -1 when no field has the focus.
        displayMethod("getBeginIndex",
                      [](Interpreter &vm, const Value &, Args) {
                          auto *f = dynamic_cast<EditText *>(playerOf(vm).focused());
                          return Value(f && f->selEnd >= 0 ? std::min(f->selBegin, f->selEnd) : -1);
                      }),
        displayMethod("getEndIndex",
                      [](Interpreter &vm, const Value &, Args) {
                          auto *f = dynamic_cast<EditText *>(playerOf(vm).focused());
                          return Value(f && f->selEnd >= 0 ? std::max(f->selBegin, f->selEnd) : -1);
                      }),
        displayMethod("getCaretIndex",
                      [](Interpreter &vm, const Value &, Args) {
                          auto *f = dynamic_cast<EditText *>(playerOf(vm).focused());
                          return Value(f && f->selEnd >= 0 ? f->selEnd : -1);
                      }),
        displayMethod("setSelection",
                      [](Interpreter &vm, const Value &, Args a) {
                          auto *f = dynamic_cast<EditText *>(playerOf(vm).focused());
                          if (!f || a.empty())
                              return Value();
                          const int len = int(f->textLength());
                          const int b = std::clamp(vm.toInt32(arg(a, 0)), 0, len);
                          const int e = a.size() >= 2 ? std::clamp(vm.toInt32(a[1]), 0, len) : b;
                          f->selBegin = std::min(b, e);
                          f->selEnd = std::max(b, e);
                          return Value();
                      }),
    };
    m_selection = vm.newObject();
    vm.global()->setOwn("Selection", Value(m_selection), avm1::kDontEnum);
    avm1::defineMembers(vm, m_selection, kSelectionMembers);
    avm1::defineListenerMethods(vm, m_selection);
    m_selection->setOwn("_listeners", Value(static_cast<Object *>(vm.newArray())), avm1::kDontEnum);

    // Mouse.show and hide say whether the pointer was shown before.
    if (Object *mouse = vm.getMember(Value(vm.global()), "Mouse").object()) {
        static constexpr avm1::Member kMouseMembers[] = {
            displayMethod("show",
                          [](Interpreter &vm, const Value &, Args) {
                              Player &player = playerOf(vm);
                              const bool was = std::exchange(player.pointerShown, true);
                              return Value(was ? 1 : 0);
                          }),
            displayMethod("hide",
                          [](Interpreter &vm, const Value &, Args) {
                              Player &player = playerOf(vm);
                              const bool was = std::exchange(player.pointerShown, false);
                              return Value(was ? 1 : 0);
                          }),
        };
        // Only the functions change: the names keep their places and flags.
        for (const avm1::Member &m : kMouseMembers)
            if (avm1::Property *p = mouse->findOwn(m.name))
                p->value = Value(static_cast<Object *>(vm.newFunction(m.fn)));
    }
}

} // namespace swf::display
