// The MovieClip class: timeline control, depths, copies, drawing, hit tests and loading.
#include "swf/display/classes/support.h"
#include "swf/display/player.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace swf::display {

using avm1::arg;
using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

namespace {

// A value of an init object as the copy takes it: whatever version hides the name.
Value initValue(Interpreter &vm, Object *init, const std::string &name) {
    const avm1::Property *p = init->findOwn(name);
    return p && !p->getter ? p->value : vm.getMember(Value(init), name);
}

void gotoValue(Interpreter &vm, MovieClip *c, const Value &frame, bool play) {
    if (frame.isString()) {
        double n = avm1::stringToNumber(frame.string(), 6);
        if (std::isnan(n))
            c->gotoLabel(vm, frame.string(), play);
        else
            c->gotoFrame(vm, static_cast<int>(n), play);
        return;
    }
    double n = vm.toNumber(frame);
    if (std::isnan(n))
        return;
    c->gotoFrame(vm, static_cast<int>(n), play);
}

// Crossings of a ray from (x, y) towards +x with the segment; a point on an edge's start row or
// left of nothing counts as outside.
int crossings(double x, double y, double x0, double y0, double x1, double y1) {
    if ((y0 >= y) == (y1 >= y))
        return 0;
    const double xi = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
    return xi > x ? 1 : 0;
}

// Whether the filled areas a script drew contain the local point (twips), even-odd per fill.
bool drawingHit(const MovieClip &clip, double x, double y) {
    bool filling = false;
    int count = 0;
    double sx = 0, sy = 0, px = 0, py = 0; // contour start and pen, pixels
    auto closeFill = [&] {
        if (filling)
            count += crossings(x, y, px * 20, py * 20, sx * 20, sy * 20);
        const bool hit = filling && (count & 1);
        count = 0;
        return hit;
    };
    for (const MovieClip::DrawCommand &c : clip.drawing) {
        switch (c.kind) {
        case MovieClip::DrawCommand::BeginFill:
        case MovieClip::DrawCommand::EndFill:
            if (closeFill())
                return true;
            filling = c.kind == MovieClip::DrawCommand::BeginFill;
            sx = px;
            sy = py;
            break;
        case MovieClip::DrawCommand::MoveTo:
            if (filling)
                count += crossings(x, y, px * 20, py * 20, sx * 20, sy * 20);
            px = sx = c.x;
            py = sy = c.y;
            break;
        case MovieClip::DrawCommand::LineTo:
            if (filling)
                count += crossings(x, y, px * 20, py * 20, c.x * 20, c.y * 20);
            px = c.x;
            py = c.y;
            break;
        case MovieClip::DrawCommand::CurveTo:
            if (filling) {
                // The curve as a few chords.
                double lx = px, ly = py;
                for (int i = 1; i <= 8; ++i) {
                    const double t = i / 8.0, u = 1 - t;
                    const double qx = u * u * px + 2 * u * t * c.cx + t * t * c.x;
                    const double qy = u * u * py + 2 * u * t * c.cy + t * t * c.y;
                    count += crossings(x, y, lx * 20, ly * 20, qx * 20, qy * 20);
                    lx = qx;
                    ly = qy;
                }
            }
            px = c.x;
            py = c.y;
            break;
        case MovieClip::DrawCommand::LineStyle:
            break;
        }
    }
    return closeFill();
}

// The fill beginGradientFill(type, colors, alphas, ratios, matrix) describes, or none when the
// type is neither "linear" nor "radial", an array is missing or empty, or the matrix is no object.
// Stops are as many as the shortest array has (at most 8, 15 from SWF 8); colours are RGB numbers,
// alphas percentages (opaque when not a number), ratios 0 to 255. The matrix is a box {matrixType: "box", x,
// y, w, h, r} or the 3x3 form {a, b, d, e, g, h} that maps the gradient's square (-0.5 to 0.5) to pixels.
std::optional<format::FillStyle> gradientFill(Interpreter &vm, Args a) {
    const std::string type = vm.toString(arg(a, 0));
    Object *colors = arg(a, 1).object(), *alphas = arg(a, 2).object(), *ratios = arg(a, 3).object();
    Object *matrix = arg(a, 4).object();
    if ((type != "linear" && type != "radial") || !colors || !alphas || !ratios || !matrix)
        return std::nullopt;
    auto length = [&](Object *o) { return vm.toInt32(vm.getMember(Value(o), "length")); };
    const int maxStops = vm.version() >= 8 ? 15 : 8;
    const int n = std::min({length(colors), length(alphas), length(ratios), maxStops});
    if (n <= 0)
        return std::nullopt;
    format::FillStyle fill;
    fill.type = type == "linear" ? format::FillStyle::LinearGradient : format::FillStyle::RadialGradient;
    auto clamped = [](double v, double hi) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, hi); };
    for (int i = 0; i < n; ++i) {
        const std::string key = std::to_string(i);
        const std::uint32_t rgb = avm1::toUint32(vm.toNumber(vm.getMember(Value(colors), key)));
        const double givenAlpha = vm.toNumber(vm.getMember(Value(alphas), key));
        const double alpha = std::isnan(givenAlpha) ? 100 : clamped(givenAlpha, 100);
        const double ratio = clamped(vm.toNumber(vm.getMember(Value(ratios), key)), 255);
        fill.gradient.records.push_back(
            {static_cast<std::uint8_t>(ratio),
             {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
              static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(std::lround(alpha * 2.55))}});
    }
    auto number = [&](const char *name) {
        const double v = vm.toNumber(vm.getMember(Value(matrix), name));
        return std::isfinite(v) ? v : 0.0;
    };
    // Pixels per unit of the gradient square (a, b, d, e) and its centre (g, h) in pixels.
    double ma, mb, md, me, mg, mh;
    if (vm.toString(vm.getMember(Value(matrix), "matrixType")) == "box") {
        const double w = number("w"), h = number("h"), r = number("r");
        ma = std::cos(r) * w;
        mb = std::sin(r) * h;
        md = -std::sin(r) * w;
        me = std::cos(r) * h;
        mg = number("x") + w / 2;
        mh = number("y") + h / 2;
    } else {
        ma = number("a");
        mb = number("b");
        md = number("d");
        me = number("e");
        mg = number("g");
        mh = number("h");
    }
    // The square is 32768 twips wide in the fill's own space.
    auto fixed = [](double pxPerUnit) {
        return static_cast<std::int32_t>(std::clamp(pxPerUnit * 20 / 32768 * 65536, -2e9, 2e9));
    };
    auto twips = [](double px) {
        return static_cast<std::int32_t>(std::clamp(std::round(px * 20), -2e9, 2e9));
    };
    fill.matrix.scaleX = fixed(ma);
    fill.matrix.rotateSkew0 = fixed(mb);
    fill.matrix.rotateSkew1 = fixed(md);
    fill.matrix.scaleY = fixed(me);
    fill.matrix.translateX = twips(mg);
    fill.matrix.translateY = twips(mh);
    return fill;
}

// hitTest with the shape flag: the point (global twips) against what the object and the objects
// in it draw; characters from the file count by their bounds.
bool shapeHit(const DisplayObject *o, double gx, double gy, int nesting = 0) {
    if (!o || o->removed() || nesting > kMaxClipNesting)
        return false;
    const Transform m = globalTransform(o);
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0)
        return false;
    const double dx = gx - m.tx, dy = gy - m.ty;
    const double x = (m.d * dx - m.c * dy) / det, y = (-m.b * dx + m.a * dy) / det;
    if (const auto *clip = dynamic_cast<const MovieClip *>(o)) {
        if (drawingHit(*clip, x, y))
            return true;
        for (const auto &[depth, child] : clip->children())
            if (shapeHit(child, gx, gy, nesting + 1))
                return true;
        return false;
    }
    double x0, y0, x1, y1;
    o->localBounds(x0, y0, x1, y1);
    return x0 <= x1 && x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

} // namespace

void Player::installMovieClipClass() {
    Interpreter &vm = *m_vm;
    avm1::Prototypes &P = vm.protos();
    Player *player = this;

    P.movieClip = vm.newObject();
    Object *mc = P.movieClip;
    vm.defineClass("MovieClip", mc, [](Interpreter &, const Value &t, Args) { return t; });
    vm.setMethod(mc, "play", [](Interpreter &vm, const Value &t, Args) {
        if (MovieClip *c = thisClip(vm, t))
            c->play();
        return Value();
    });
    vm.setMethod(mc, "stop", [](Interpreter &vm, const Value &t, Args) {
        if (MovieClip *c = thisClip(vm, t))
            c->stop();
        return Value();
    });
    vm.setMethod(mc, "nextFrame", [](Interpreter &vm, const Value &t, Args) {
        if (MovieClip *c = thisClip(vm, t))
            c->nextFrame();
        return Value();
    });
    vm.setMethod(mc, "prevFrame", [](Interpreter &vm, const Value &t, Args) {
        if (MovieClip *c = thisClip(vm, t))
            c->prevFrame();
        return Value();
    });
    vm.setMethod(mc, "gotoAndPlay", [](Interpreter &vm, const Value &t, Args a) {
        if (MovieClip *c = thisClip(vm, t))
            gotoValue(vm, c, arg(a, 0), true);
        return Value();
    });
    vm.setMethod(mc, "gotoAndStop", [](Interpreter &vm, const Value &t, Args a) {
        if (MovieClip *c = thisClip(vm, t))
            gotoValue(vm, c, arg(a, 0), false);
        return Value();
    });
    vm.setMethod(mc, "getDepth", [](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        // The root of a level has a depth from SWF 6 on.
        if (!d || (!d->parent() && vm.version() < 6))
            return Value();
        return Value(depthToScript(d->depth()));
    });
    // The version of the movie the object came from; -1 for anything that is no display object.
    vm.setMethod(mc, "getSWFVersion", [](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        const MovieClip *c = dynamic_cast<MovieClip *>(d);
        if (!c && d)
            c = d->parent();
        const MovieDef *def = c ? c->movieDef() : nullptr;
        return def ? Value(def->version) : Value(-1);
    });
    vm.setMethod(mc, "getNextHighestDepth", [](Interpreter &vm, const Value &t, Args) {
        MovieClip *c = thisClip(vm, t);
        return c ? Value(depthToScript(c->nextHighestDepth())) : Value();
    });
    vm.setMethod(mc, "getInstanceAtDepth", [](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        if (!c)
            return Value();
        DisplayObject *d = c->childAt(depthFromScript(vm.toInt32(arg(a, 0))));
        return d && (d->isTimeline() || d->isTextField()) ? Value(static_cast<Object *>(d)) : Value();
    });
    vm.setMethod(mc, "swapDepths", [](Interpreter &vm, const Value &t, Args a) {
        DisplayObject *d = thisDisplay(vm, t);
        Value target = arg(a, 0);
        if (!d || target.isUndefined())
            return Value();
        if (!d->parent()) {
            // A level's root takes the depth it is given.
            if (!target.isObject())
                d->setDepthOfRoot(depthFromScript(vm.toInt32(target)));
            return Value();
        }
        MovieClip *p = d->parent();
        int other;
        if (target.isObject()) {
            DisplayObject *o = thisDisplay(vm, target);
            if (!o || o->parent() != p)
                return Value();
            other = o->depth();
        } else {
            other = depthFromScript(vm.toInt32(target));
        }
        d->scriptTransformed = true;
        p->swapChildren(d->depth(), other);
        return Value();
    });
    // From SWF 6 on it removes a text field it is called on too.
    vm.setMethod(mc, "removeMovieClip", [player](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        if (d && (dynamic_cast<MovieClip *>(d) || (d->isTextField() && vm.version() >= 6)))
            player->removeSprite(vm, d);
        return Value();
    });
    vm.setMethod(mc, "duplicateMovieClip", [player](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        if (!c || !c->parent())
            return Value();
        std::string name = vm.toString(arg(a, 0));
        const int depth = depthFromScript(vm.toInt32(arg(a, 1)));
        player->cloneSprite(vm, c, name, depth);
        DisplayObject *copy = c->parent()->childAt(depth);
        if (copy) {
            if (Object *init = arg(a, 2).object()) {
                std::vector<std::string> keys;
                init->ownKeys(keys, true);
                for (const auto &k : keys)
                    vm.setMember(Value(static_cast<Object *>(copy)), k, initValue(vm, init, k));
            }
            return Value(static_cast<Object *>(copy));
        }
        return Value();
    });
    vm.setMethod(mc, "attachMovie", [player](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        if (!c || !player->movie())
            return Value();
        std::string linkage = vm.toString(arg(a, 0));
        for (char &ch : linkage)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch + 32);
        auto it = player->movie()->exports.find(linkage);
        if (it == player->movie()->exports.end())
            return Value();
        const Character *ch = player->movie()->character(it->second);
        if (!ch || ch->kind != CharacterKind::Sprite || !c->canHold(ch))
            return Value();
        auto *clip = dynamic_cast<MovieClip *>(player->instantiate(ch, ch->id));
        if (!clip)
            return Value();
        clip->m_name = vm.toString(arg(a, 1));
        c->placeChild(clip, depthFromScript(vm.toInt32(arg(a, 2))));
        player->registerClip(clip);
        if (Object *init = arg(a, 3).object()) {
            std::vector<std::string> keys;
            init->ownKeys(keys, true);
            for (const auto &k : keys)
                vm.setMember(Value(static_cast<Object *>(clip)), k, initValue(vm, init, k));
        }
        // The class registered for the symbol runs its constructor on the new clip once the
        // clip is on its first frame, its children placed (the constructor may already send it
        // elsewhere).
        clip->classConstructed = true;
        const Value ctor = player->registeredClass(ch->id);
        std::vector<MovieClip *> created{clip};
        player->runCreatedFirstFrames(created);
        if (ctor.isObject() && !clip->removed())
            vm.call(ctor, Value(static_cast<Object *>(clip)), {});
        return Value(static_cast<Object *>(clip));
    });
    vm.setMethod(mc, "createEmptyMovieClip", [player](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        if (!c || !c->canHold(nullptr))
            return Value();
        MovieClip *clip = player->createEmptyClip();
        // The clip takes the prototype of the global MovieClip class of the moment.
        clip->setOwn("__proto__", vm.globalClassPrototype("MovieClip"));
        clip->m_name = vm.toString(arg(a, 0));
        c->placeChild(clip, depthFromScript(vm.toInt32(arg(a, 1))));
        player->registerClip(clip);
        clip->hasRunFrame = true;
        clip->m_currentFrame = 1;
        return Value(static_cast<Object *>(clip));
    });
    vm.setMethod(mc, "createTextField", [player](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        if (!c || !c->canHold(nullptr))
            return Value();
        auto *tf = vm.heap().make<EditText>(*player, nullptr, vm.protos().textField);
        tf->m_name = vm.toString(arg(a, 0));
        tf->m_transform.tx = std::round(vm.toNumber(arg(a, 2)) * 20);
        tf->m_transform.ty = std::round(vm.toNumber(arg(a, 3)) * 20);
        tf->width = std::round(vm.toNumber(arg(a, 4)) * 20);
        tf->height = std::round(vm.toNumber(arg(a, 5)) * 20);
        c->placeChild(tf, depthFromScript(vm.toInt32(arg(a, 1))));
        return Value(static_cast<Object *>(tf->scriptView()));
    });
    auto constant = [&](const char *name, Value v) {
        Value copy = v;
        vm.setMethod(mc, name, [copy](Interpreter &, const Value &, Args) { return copy; });
    };
    constant("getBytesLoaded", Value(1000));
    constant("getBytesTotal", Value(1000));
    vm.setMethod(mc, "getBytesLoaded", [player](Interpreter &, const Value &, Args) {
        return Value(static_cast<double>(player->swfBytes().size()));
    });
    vm.setMethod(mc, "getBytesTotal", [player](Interpreter &, const Value &, Args) {
        return Value(static_cast<double>(player->swfBytes().size()));
    });
    vm.setMethod(mc, "getBounds", [](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        if (!d)
            return Value();
        double x0, y0, x1, y1;
        d->localBounds(x0, y0, x1, y1);
        if (x0 > x1)
            x0 = y0 = x1 = y1 = 6710886.4 * 20;
        Object *r = vm.newObject();
        r->setOwn("xMin", Value(x0 / 20));
        r->setOwn("xMax", Value(x1 / 20));
        r->setOwn("yMin", Value(y0 / 20));
        r->setOwn("yMax", Value(y1 / 20));
        return Value(r);
    });
    auto pointTransform = [](Interpreter &vm, const Value &t, Args a, bool toGlobal) {
        DisplayObject *d = thisDisplay(vm, t);
        Object *pt = arg(a, 0).object();
        if (!d || !pt)
            return Value();
        Transform m;
        for (DisplayObject *o = d; o && o->parent(); o = o->parent())
            m = o->transform() * m;
        // Only a point whose own x and y are plain numbers moves (getters are not called, values
        // on its prototypes do not count); they are taken as whole twips, wrapping as 32-bit
        // integers (NaN and the infinities are 0).
        const avm1::Property *px = pt->findOwn("x"), *py = pt->findOwn("y");
        if (!px || !py || px->getter || py->getter || !px->value.isNumber() || !py->value.isNumber())
            return Value();
        const Value vx = px->value, vy = py->value;
        double x = vm.toInt32(Value(vx.number() * 20)), y = vm.toInt32(Value(vy.number() * 20));
        double ox, oy;
        if (toGlobal) {
            m.map(x, y, ox, oy);
        } else {
            double det = m.a * m.d - m.b * m.c;
            if (det == 0)
                return Value();
            double dx = x - m.tx, dy = y - m.ty;
            ox = (m.d * dx - m.c * dy) / det;
            oy = (-m.b * dx + m.a * dy) / det;
        }
        vm.setMember(Value(pt), "x", Value(ox / 20));
        vm.setMember(Value(pt), "y", Value(oy / 20));
        return Value();
    };
    vm.setMethod(mc, "localToGlobal", [pointTransform](Interpreter &vm, const Value &t, Args a) {
        return pointTransform(vm, t, a, true);
    });
    vm.setMethod(mc, "globalToLocal", [pointTransform](Interpreter &vm, const Value &t, Args a) {
        return pointTransform(vm, t, a, false);
    });
    vm.setMethod(mc, "hitTest", [](Interpreter &vm, const Value &t, Args a) {
        DisplayObject *d = thisDisplay(vm, t);
        if (!d)
            return Value(false);
        auto globalBounds = [](DisplayObject *o, double &x0, double &y0, double &x1, double &y1) {
            o->localBounds(x0, y0, x1, y1);
            if (x0 > x1)
                return false;
            Transform m;
            for (DisplayObject *p = o; p && p->parent(); p = p->parent())
                m = p->transform() * m;
            double px[4], py[4];
            m.map(x0, y0, px[0], py[0]);
            m.map(x1, y0, px[1], py[1]);
            m.map(x0, y1, px[2], py[2]);
            m.map(x1, y1, px[3], py[3]);
            x0 = std::min({px[0], px[1], px[2], px[3]});
            x1 = std::max({px[0], px[1], px[2], px[3]});
            y0 = std::min({py[0], py[1], py[2], py[3]});
            y1 = std::max({py[0], py[1], py[2], py[3]});
            return true;
        };
        double x0, y0, x1, y1;
        if (a.size() >= 3 && vm.toBoolean(a[2]))
            return Value(shapeHit(d, vm.toNumber(a[0]) * 20, vm.toNumber(a[1]) * 20));
        if (!globalBounds(d, x0, y0, x1, y1))
            return Value(false);
        if (a.size() >= 2) {
            double x = vm.toNumber(a[0]) * 20, y = vm.toNumber(a[1]) * 20;
            return Value(x >= x0 && x <= x1 && y >= y0 && y <= y1);
        }
        // The other object must be a reference: a target path names nothing here.
        DisplayObject *o = thisDisplay(vm, arg(a, 0));
        double a0, b0, a1, b1;
        if (!o || !globalBounds(o, a0, b0, a1, b1))
            return Value(false);
        return Value(!(a1 < x0 || a0 > x1 || b1 < y0 || b0 > y1));
    });
    auto draw = [](MovieClip::DrawCommand::Kind kind) {
        return [kind](Interpreter &vm, const Value &t, Args a) {
            MovieClip *c = thisClip(vm, t);
            if (!c || c->drawing.size() > 100000)
                return Value();
            MovieClip::DrawCommand d{kind};
            switch (kind) {
            case MovieClip::DrawCommand::LineStyle:
                d.width = vm.toNumber(arg(a, 0));
                d.rgb = avm1::toUint32(vm.toNumber(arg(a, 1)));
                d.alpha = a.size() > 2 ? vm.toNumber(a[2]) : 100;
                break;
            case MovieClip::DrawCommand::BeginFill:
                // Without a colour the fill ends and no new one begins.
                if (arg(a, 0).isUndefined())
                    d.kind = MovieClip::DrawCommand::EndFill;
                d.rgb = avm1::toUint32(vm.toNumber(arg(a, 0)));
                d.alpha = a.size() > 1 ? vm.toNumber(a[1]) : 100;
                break;
            case MovieClip::DrawCommand::MoveTo:
            case MovieClip::DrawCommand::LineTo:
                d.x = vm.toNumber(arg(a, 0));
                d.y = vm.toNumber(arg(a, 1));
                break;
            case MovieClip::DrawCommand::CurveTo:
                d.cx = vm.toNumber(arg(a, 0));
                d.cy = vm.toNumber(arg(a, 1));
                d.x = vm.toNumber(arg(a, 2));
                d.y = vm.toNumber(arg(a, 3));
                break;
            case MovieClip::DrawCommand::EndFill:
                break;
            }
            c->drawing.push_back(d);
            return Value();
        };
    };
    vm.setMethod(mc, "lineStyle", draw(MovieClip::DrawCommand::LineStyle));
    vm.setMethod(mc, "beginFill", draw(MovieClip::DrawCommand::BeginFill));
    vm.setMethod(mc, "beginGradientFill", [](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        if (!c || c->drawing.size() > 100000)
            return Value();
        MovieClip::DrawCommand d{MovieClip::DrawCommand::BeginFill};
        if (std::optional<format::FillStyle> fill = gradientFill(vm, a))
            d.gradient = std::make_shared<const format::FillStyle>(std::move(*fill));
        else
            d.kind = MovieClip::DrawCommand::EndFill; // no fill begins
        c->drawing.push_back(std::move(d));
        return Value();
    });
    vm.setMethod(mc, "moveTo", draw(MovieClip::DrawCommand::MoveTo));
    vm.setMethod(mc, "lineTo", draw(MovieClip::DrawCommand::LineTo));
    vm.setMethod(mc, "curveTo", draw(MovieClip::DrawCommand::CurveTo));
    vm.setMethod(mc, "endFill", draw(MovieClip::DrawCommand::EndFill));
    vm.setMethod(mc, "clear", [](Interpreter &vm, const Value &t, Args) {
        if (MovieClip *c = thisClip(vm, t))
            c->drawing.clear();
        return Value();
    });
    vm.setMethod(mc, "setMask", [](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        if (!c)
            return Value(false);
        Value m = arg(a, 0);
        DisplayObject *mask = nullptr;
        if (m.isString()) {
            avm1::StageObject *s = vm.resolveTarget(m.string(), c);
            mask = s ? dynamic_cast<DisplayObject *>(static_cast<Object *>(s)) : nullptr;
        } else {
            mask = thisDisplay(vm, m);
        }
        c->setMask(mask);
        return Value(true);
    });
    for (const char *name : {"startDrag", "stopDrag"})
        vm.setMethod(mc, name, [](Interpreter &, const Value &, Args) { return Value(); });
    // Loading goes to the host as the GetURL2 action would ask for it.
    struct Request {
        const char *name;
        std::uint8_t flags;
        bool unload;
    };
    for (Request r : {Request{"loadMovie", 0x40, false}, Request{"loadVariables", 0xC0, false},
                      Request{"unloadMovie", 0x40, true}}) {
        vm.setMethod(mc, r.name, [r](Interpreter &vm, const Value &t, Args a) {
            if (MovieClip *c = thisClip(vm, t))
                vm.host().requestUrl(vm, c, r.unload ? std::string() : vm.toString(arg(a, 0)), c->dotPath(),
                                     r.flags);
            return Value();
        });
    }
    vm.setMethod(mc, "getURL", [](Interpreter &vm, const Value &t, Args a) {
        vm.host().requestUrl(vm, thisClip(vm, t), vm.toString(arg(a, 0)), vm.toString(arg(a, 1)), 0);
        return Value();
    });

    // Methods that came with Flash Player 6 (and 7): older movies do not have them. Older movies
    // can make text fields, though they reach them only through their variables.
    if (vm.version() < 6)
        for (const char *name : {"createEmptyMovieClip", "lineStyle", "beginFill", "beginGradientFill",
                                 "moveTo", "lineTo", "curveTo", "endFill", "clear", "setMask"})
            mc->removeOwn(name);
    if (vm.version() < 7)
        for (const char *name : {"getNextHighestDepth", "getInstanceAtDepth"})
            mc->removeOwn(name);
}

} // namespace swf::display
