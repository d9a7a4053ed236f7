// The Color class.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

#include <algorithm>

namespace swf::display {

using avm1::arg;
using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

// Builds the Color prototype, whose constructor records a target and whose methods look up the
// clip from that target on every call rather than holding the clip itself.
void Player::installColorClass() {
    Interpreter &vm = *m_vm;
    avm1::Prototypes &P = vm.protos();
    // Color edits the colour transform of its clip.
    P.color = vm.newObject();
    // Stores the first argument as the hidden, non-enumerable __target; nothing is checked here,
    // and each method later returns undefined when targetOf yields no clip.
    vm.defineClass("Color", P.color, [](Interpreter &vm, const Value &t, Args a) {
        if (Object *o = t.object())
            o->setOwn("__target", arg(a, 0), avm1::kDontEnum);
        // Casting the unused parameter to void keeps the compiler from warning about it.
        static_cast<void>(vm);
        return t;
    });
    static constexpr avm1::Member kMembers[] = {
        displayMethod("setRGB",
                      [](Interpreter &vm, const Value &t, Args a) {
                          Player *player = &playerOf(vm);
                          MovieClip *c = targetOf(vm, t.object());
                          if (!c)
                              return Value();
                          // toUint32 wraps the number to 32 bits and only the low 24 bits are
                          // used; for example 0xFF8000 gives redAdd 255, greenAdd 128, blueAdd 0.
                          std::uint32_t rgb = avm1::toUint32(vm.toNumber(arg(a, 0)));
                          // With every colour multiplier at zero, the clip shows only the add
                          // terms, as a flat colour; alpha is left unchanged.
                          c->m_cxform.redMult = c->m_cxform.greenMult = c->m_cxform.blueMult = 0;
                          c->m_cxform.redAdd = (rgb >> 16) & 0xFF;
                          c->m_cxform.greenAdd = (rgb >> 8) & 0xFF;
                          c->m_cxform.blueAdd = rgb & 0xFF;
                          // Both setters flag the clip as script-transformed and call markChanged
                          // after writing, so the new transform gets picked up.
                          c->scriptTransformed = true;
                          player->markChanged();
                          return Value();
                      }),
        displayMethod("getRGB",
                      [](Interpreter &vm, const Value &t, Args) {
                          MovieClip *c = targetOf(vm, t.object());
                          if (!c)
                              return Value();
                          // Each add term is masked to its low 8 bits, so a negative value such as
                          // redAdd -1 reads back as 0xFF in the red byte.
                          const auto &x = c->colorTransform();
                          return Value(static_cast<double>(((x.redAdd & 0xFF) << 16) |
                                                           ((x.greenAdd & 0xFF) << 8) | (x.blueAdd & 0xFF)));
                      }),
        displayMethod("setTransform",
                      [](Interpreter &vm, const Value &t, Args a) {
                          Player *player = &playerOf(vm);
                          MovieClip *c = targetOf(vm, t.object());
                          Object *o = arg(a, 0).object();
                          if (!c || !o)
                              return Value();
                          // A property that is undefined leaves its field unchanged, so a partial
                          // object edits only the channels it names. Multipliers are percentages
                          // scaled by 2.56 (100 becomes 256, 50 becomes 128). The value is clamped
                          // to the int16 range before the cast, and the cast drops any fraction.
                          auto get = [&](const char *n, std::int16_t &out, double scale) {
                              Value v = vm.getMember(Value(o), n);
                              if (!v.isUndefined())
                                  out = static_cast<std::int16_t>(
                                      std::clamp(vm.toNumber(v) * scale, -32768.0, 32767.0));
                          };
                          get("ra", c->m_cxform.redMult, 2.56);
                          get("ga", c->m_cxform.greenMult, 2.56);
                          get("ba", c->m_cxform.blueMult, 2.56);
                          get("aa", c->m_cxform.alphaMult, 2.56);
                          get("rb", c->m_cxform.redAdd, 1);
                          get("gb", c->m_cxform.greenAdd, 1);
                          get("bb", c->m_cxform.blueAdd, 1);
                          get("ab", c->m_cxform.alphaAdd, 1);
                          c->scriptTransformed = true;
                          player->markChanged();
                          return Value();
                      }),
        displayMethod("getTransform",
                      [](Interpreter &vm, const Value &t, Args) {
                          MovieClip *c = targetOf(vm, t.object());
                          if (!c)
                              return Value();
                          const auto &x = c->colorTransform();
                          Object *r = vm.newObject();
                          // Dividing by 2.56 turns 256 back into 100, but the round trip is not
                          // exact: 33 was stored as 84, which reads back as 32.8125.
                          r->setOwn("ra", Value(x.redMult / 2.56));
                          r->setOwn("ga", Value(x.greenMult / 2.56));
                          r->setOwn("ba", Value(x.blueMult / 2.56));
                          r->setOwn("aa", Value(x.alphaMult / 2.56));
                          r->setOwn("rb", Value(x.redAdd));
                          r->setOwn("gb", Value(x.greenAdd));
                          r->setOwn("bb", Value(x.blueAdd));
                          r->setOwn("ab", Value(x.alphaAdd));
                          return Value(r);
                      }),
    };
    avm1::defineMembers(vm, P.color, kMembers);
}

} // namespace swf::display
