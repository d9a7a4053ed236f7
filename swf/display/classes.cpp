// Script classes of display objects: MovieClip, TextField, Button, Color, Sound, and the timers.
#include "swf/display/player.h"

#include <cmath>
#include <iterator>

namespace swf::display {

using avm1::Args;
using avm1::Interpreter;
using avm1::Object;
using avm1::Value;

namespace {

using avm1::arg;

// A value of an init object as the copy takes it: whatever version hides the name.
Value initValue(Interpreter &vm, Object *init, const std::string &name) {
    // An own plain property is read directly; a getter or an inherited value goes through
    // getMember, so accessors run and the prototype chain is searched.
    const avm1::Property *p = init->findOwn(name);
    return p && !p->getter ? p->value : vm.getMember(Value(init), name);
}

MovieClip *thisClip(Interpreter &vm, const Value &t) {
    Object *o = t.object();
    if (!o)
        return nullptr;
    avm1::StageObject *s = o->asStage();
    if (!s)
        return nullptr;
    // A stage reference is resolved through liveClip before the cast, and the cast gives nullptr
    // when the object is not a MovieClip (a text field, for instance).
    s = vm.liveClip(s);
    return dynamic_cast<MovieClip *>(static_cast<Object *>(s));
}

DisplayObject *thisDisplay(Interpreter &vm, const Value &t) {
    Object *o = t.object();
    if (!o || !o->asStage())
        return nullptr;
    // Like thisClip but accepts any display object, so text fields and buttons pass as well.
    return dynamic_cast<DisplayObject *>(static_cast<Object *>(vm.liveClip(o->asStage())));
}

void gotoValue(Interpreter &vm, MovieClip *c, const Value &frame, bool play) {
    // A string that parses as a number under SWF 6 rules names a frame and any other string names
    // a label: "5" goes to frame 5, "intro" to the label intro.
    if (frame.isString()) {
        double n = avm1::stringToNumber(frame.string(), 6);
        if (std::isnan(n))
            c->gotoLabel(vm, frame.string(), play);
        else
            c->gotoFrame(vm, static_cast<int>(n), play);
        return;
    }
    // Non-strings are converted by the interpreter; NaN goes nowhere, and the cast truncates, so
    // 2.7 goes to frame 2.
    double n = vm.toNumber(frame);
    if (std::isnan(n))
        return;
    c->gotoFrame(vm, static_cast<int>(n), play);
}

// The clip a Color or Sound object is bound to.
MovieClip *targetOf(Interpreter &vm, Object *self) {
    if (!self)
        return nullptr;
    // The Color constructor stores __target as it was given: either a clip reference or a target
    // path, which is resolved here on each call with no base clip.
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
    // The loop stops before the root, so the root's own transform is not applied; each parent
    // multiplies on the left, so the object's own transform is applied to a point first.
    for (const DisplayObject *p = o; p && p->parent(); p = p->parent())
        m = p->transform() * m;
    return m;
}

// Crossings of a ray from (x, y) towards +x with the segment; a point on an edge's start row or
// left of nothing counts as outside.
int crossings(double x, double y, double x0, double y0, double x1, double y1) {
    // Only a segment whose ends lie on opposite sides of the line at y counts (one end at or above
    // y, the other below), so horizontal edges never count and a shared vertex counts once.
    if ((y0 >= y) == (y1 >= y))
        return 0;
    // The x where the segment meets the line; for example, (0,0)-(10,10) at y=5 gives xi=5, which
    // is one crossing for a point at x=2 and none for x=7.
    const double xi = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
    return xi > x ? 1 : 0;
}

// Whether the filled areas a script drew contain the local point (twips), even-odd per fill.
bool drawingHit(const MovieClip &clip, double x, double y) {
    // Draw commands are in pixels and the point is in twips, so every coordinate is scaled by 20
    // before crossings are counted.
    bool filling = false;
    int count = 0;
    double sx = 0, sy = 0, px = 0, py = 0; // contour start and pen, pixels
    auto closeFill = [&] {
        if (filling)
            count += crossings(x, y, px * 20, py * 20, sx * 20, sy * 20);
        // An odd number of crossings means the point is inside the fill just ended (even-odd
        // rule); the count is reset for the next fill.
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
            // Each BeginFill or EndFill first tests the fill before it, and a later fill starts
            // its contour at the current pen.
            filling = c.kind == MovieClip::DrawCommand::BeginFill;
            sx = px;
            sy = py;
            break;
        case MovieClip::DrawCommand::MoveTo:
            // MoveTo closes the current contour before moving, so the crossings of each contour
            // are complete.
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
                // The quadratic curve is sampled at t = 1/8 … 8/8 and each sample is joined to the
                // one before by a chord.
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

// hitTest with the shape flag: the point (global twips) against what the object and the objects
// in it draw; characters from the file count by their bounds.
bool shapeHit(const DisplayObject *o, double gx, double gy, int nesting = 0) {
    // The nesting limit stops the recursion down deep or cyclic child chains.
    if (!o || o->removed() || nesting > kMaxClipNesting)
        return false;
    const Transform m = globalTransform(o);
    const double det = m.a * m.d - m.b * m.c;
    // A singular transform, such as a zero scale, has no inverse; such an object covers no area
    // and hits nothing.
    if (det == 0)
        return false;
    const double dx = gx - m.tx, dy = gy - m.ty;
    // Inverse of the 2×2 part applied after removing the translation: with a=d=2, b=c=0 and
    // tx=100, the global x 300 gives dx=200, so the local x is 2·200/4 = 100.
    const double x = (m.d * dx - m.c * dy) / det, y = (-m.b * dx + m.a * dy) / det;
    if (const auto *clip = dynamic_cast<const MovieClip *>(o)) {
        if (drawingHit(*clip, x, y))
            return true;
        // Children are tested against the global point, because each one computes its own
        // transform from the root down.
        for (const auto &[depth, child] : clip->children())
            if (shapeHit(child, gx, gy, nesting + 1))
                return true;
        return false;
    }
    double x0, y0, x1, y1;
    o->localBounds(x0, y0, x1, y1);
    // Bounds with x0 > x1 are empty and are never hit.
    return x0 <= x1 && x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

} // namespace

// Builds the MovieClip, TextField, Button, TextSnapshot, Color and LoadVars prototypes and the
// global timer functions; each native resolves `this` through thisClip or thisDisplay and returns
// undefined when that is not a live object of the right kind.
void Player::installDisplayClasses() {
    Interpreter &vm = *m_vm;
    avm1::Prototypes &P = vm.protos();
    Object *g = vm.global();
    Player *player = this;

    P.movieClip = vm.newObject();
    Object *mc = P.movieClip;
    // Each constructor here returns `this` as it is; the objects get their meaning from the
    // prototypes filled below.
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
    vm.setMethod(mc, "getNextHighestDepth", [](Interpreter &vm, const Value &t, Args) {
        MovieClip *c = thisClip(vm, t);
        return c ? Value(depthToScript(c->nextHighestDepth())) : Value();
    });
    vm.setMethod(mc, "getInstanceAtDepth", [](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        if (!c)
            return Value();
        // Only timelines and text fields are given to scripts, so any other object at that depth
        // reads as undefined.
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
            // A reference target must be a sibling under the same parent; anything else leaves
            // both depths unchanged.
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
    vm.setMethod(mc, "removeMovieClip", [player](Interpreter &vm, const Value &t, Args) {
        if (MovieClip *c = thisClip(vm, t))
            player->removeSprite(vm, c);
        return Value();
    });
    vm.setMethod(mc, "duplicateMovieClip", [player](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        // A clip with no parent is a level's root and cannot be duplicated.
        if (!c || !c->parent())
            return Value();
        std::string name = vm.toString(arg(a, 0));
        const int depth = depthFromScript(vm.toInt32(arg(a, 1)));
        player->cloneSprite(vm, c, name, depth);
        // The copy is looked up at the target depth after cloneSprite; if nothing is there, the
        // call returns undefined and the init object is ignored.
        DisplayObject *copy = c->parent()->childAt(depth);
        if (copy) {
            if (Object *init = arg(a, 2).object()) {
                std::vector<std::string> keys;
                // Each key of the init object is copied through setMember, so setters and the
                // copy's own property rules apply.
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
        // Only ASCII letters are lowered before the lookup, so "Ball" and "BALL" find the same
        // export entry.
        for (char &ch : linkage)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch + 32);
        auto it = player->movie()->exports.find(linkage);
        if (it == player->movie()->exports.end())
            return Value();
        const Character *ch = player->movie()->character(it->second);
        // Only sprite characters can be attached.
        if (!ch || ch->kind != CharacterKind::Sprite || !c->canHold(ch))
            return Value();
        auto *clip = dynamic_cast<MovieClip *>(player->instantiate(ch, ch->id));
        if (!clip)
            return Value();
        clip->m_name = vm.toString(arg(a, 1));
        c->placeChild(clip, depthFromScript(vm.toInt32(arg(a, 2))));
        player->registerClip(clip);
        // The init properties are set before the constructor and the first frame run, so both see
        // them.
        if (Object *init = arg(a, 3).object()) {
            std::vector<std::string> keys;
            init->ownKeys(keys, true);
            for (const auto &k : keys)
                vm.setMember(Value(static_cast<Object *>(clip)), k, initValue(vm, init, k));
        }
        // A registered class runs its constructor on the new clip.
        if (clip->proto() != vm.protos().movieClip) {
            Value ctor = vm.getMember(Value(clip->proto()), "constructor");
            if (ctor.isObject())
                vm.call(ctor, Value(static_cast<Object *>(clip)), {});
        }
        std::vector<MovieClip *> created{clip};
        // The first frame runs last, after the name, depth, init properties and constructor are
        // all in place.
        player->runCreatedFirstFrames(created);
        return Value(static_cast<Object *>(clip));
    });
    vm.setMethod(mc, "createEmptyMovieClip", [player](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = thisClip(vm, t);
        if (!c || !c->canHold(nullptr))
            return Value();
        MovieClip *clip = player->createEmptyClip();
        clip->m_name = vm.toString(arg(a, 0));
        c->placeChild(clip, depthFromScript(vm.toInt32(arg(a, 1))));
        player->registerClip(clip);
        // An empty clip has no frames of its own; it is marked as already on frame 1 directly
        // instead of going through runCreatedFirstFrames.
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
        // Pixel arguments become whole twips: an x of 10.53 gives round(210.6) = 211.
        tf->m_transform.tx = std::round(vm.toNumber(arg(a, 2)) * 20);
        tf->m_transform.ty = std::round(vm.toNumber(arg(a, 3)) * 20);
        tf->width = std::round(vm.toNumber(arg(a, 4)) * 20);
        tf->height = std::round(vm.toNumber(arg(a, 5)) * 20);
        c->placeChild(tf, depthFromScript(vm.toInt32(arg(a, 1))));
        return Value(static_cast<Object *>(tf));
    });
    auto constant = [&](const char *name, Value v) {
        Value copy = v;
        vm.setMethod(mc, name, [copy](Interpreter &, const Value &, Args) { return copy; });
    };
    constant("getBytesLoaded", Value(1000));
    constant("getBytesTotal", Value(1000));
    // Both report the size of the movie's SWF bytes, so the movie always appears fully loaded.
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
        // Empty bounds report the same fixed value in all four fields.
        if (x0 > x1)
            x0 = y0 = x1 = y1 = 6710886.4 * 20;
        Object *r = vm.newObject();
        // Bounds are kept in twips and returned in pixels, divided by 20.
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
        // The point's x and y are read and written back through getMember and setMember, so
        // accessors on the point object run.
        double x = vm.toNumber(vm.getMember(Value(pt), "x")) * 20,
               y = vm.toNumber(vm.getMember(Value(pt), "y")) * 20;
        double ox, oy;
        if (toGlobal) {
            m.map(x, y, ox, oy);
        } else {
            double det = m.a * m.d - m.b * m.c;
            // With a singular transform the point object is left unchanged.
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
            // The box around the four mapped corners is taken, so rotation enlarges it: a 20-pixel
            // square at 45° spans about −14.1 to 14.1 in x.
            x0 = std::min({px[0], px[1], px[2], px[3]});
            x1 = std::max({px[0], px[1], px[2], px[3]});
            y0 = std::min({py[0], py[1], py[2], py[3]});
            y1 = std::max({py[0], py[1], py[2], py[3]});
            return true;
        };
        double x0, y0, x1, y1;
        // A true third argument selects the shape test; otherwise the test uses global bounding
        // boxes.
        if (a.size() >= 3 && vm.toBoolean(a[2]))
            return Value(shapeHit(d, vm.toNumber(a[0]) * 20, vm.toNumber(a[1]) * 20));
        if (!globalBounds(d, x0, y0, x1, y1))
            return Value(false);
        if (a.size() >= 2) {
            double x = vm.toNumber(a[0]) * 20, y = vm.toNumber(a[1]) * 20;
            // With two arguments the point is in global pixels, scaled to twips, and the box edges
            // count as inside.
            return Value(x >= x0 && x <= x1 && y >= y0 && y <= y1);
        }
        // The other object must be a reference: a target path names nothing here.
        DisplayObject *o = thisDisplay(vm, arg(a, 0));
        double a0, b0, a1, b1;
        if (!o || !globalBounds(o, a0, b0, a1, b1))
            return Value(false);
        // Boxes that only touch at an edge count as overlapping.
        return Value(!(a1 < x0 || a0 > x1 || b1 < y0 || b0 > y1));
    });
    auto draw = [](MovieClip::DrawCommand::Kind kind) {
        return [kind](Interpreter &vm, const Value &t, Args a) {
            MovieClip *c = thisClip(vm, t);
            // After 100000 commands, further drawing calls are ignored.
            if (!c || c->drawing.size() > 100000)
                return Value();
            MovieClip::DrawCommand d{kind};
            switch (kind) {
            case MovieClip::DrawCommand::LineStyle:
                d.width = vm.toNumber(arg(a, 0));
                d.rgb = avm1::toUint32(vm.toNumber(arg(a, 1)));
                // Alpha defaults to 100 when it is not given; colours go through toUint32, so
                // negative numbers wrap around.
                d.alpha = a.size() > 2 ? vm.toNumber(a[2]) : 100;
                break;
            case MovieClip::DrawCommand::BeginFill:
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
    // beginGradientFill is recorded as a BeginFill that takes its colour from the first argument,
    // as beginFill does.
    vm.setMethod(mc, "beginGradientFill", draw(MovieClip::DrawCommand::BeginFill));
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
    // Each entry's flags are passed to requestUrl unchanged, with the clip's dot path as the
    // target; unloadMovie sends an empty URL.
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
        // getURL passes its second argument as the target and flags of 0; `this` may resolve to
        // nullptr and is passed on as it is.
        vm.host().requestUrl(vm, thisClip(vm, t), vm.toString(arg(a, 0)), vm.toString(arg(a, 1)), 0);
        return Value();
    });

    // Methods that came with Flash Player 6 (and 7): older movies do not have them.
    if (vm.version() < 6)
        for (const char *name :
             {"createEmptyMovieClip", "createTextField", "lineStyle", "beginFill", "beginGradientFill",
              "moveTo", "lineTo", "curveTo", "endFill", "clear", "setMask"})
            mc->removeOwn(name);
    // These are removed from the prototype during setup, before any script of the movie runs.
    if (vm.version() < 7)
        for (const char *name : {"getNextHighestDepth", "getInstanceAtDepth"})
            mc->removeOwn(name);

    // TextField and Button share the display properties; methods are few.
    P.textField = vm.newObject();
    vm.defineClass("TextField", P.textField, [](Interpreter &, const Value &t, Args) { return t; });
    vm.setMethod(P.textField, "removeTextField", [](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        // Only text fields at depth 16384 or above are removed; the call does nothing to the
        // others.
        if (d && d->parent() && d->depth() >= 16384)
            d->parent()->removeChildAt(d->depth());
        return Value();
    });
    vm.setMethod(P.textField, "getDepth", [](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        return d ? Value(depthToScript(d->depth())) : Value();
    });
    // replaceSel accepts its arguments and changes nothing.
    vm.setMethod(P.textField, "replaceSel", [](Interpreter &, const Value &, Args) { return Value(); });
    installTextFormatClass();
    installTextFieldFormats();
    P.button = vm.newObject();
    vm.defineClass("Button", P.button, [](Interpreter &, const Value &t, Args) { return t; });
    vm.setMethod(P.button, "getDepth", [](Interpreter &vm, const Value &t, Args) {
        DisplayObject *d = thisDisplay(vm, t);
        return d ? Value(depthToScript(d->depth())) : Value();
    });

    // TextSnapshot: the static text of a clip; one made by `new` holds no text. Its methods are
    // enumerable, and SWF 5 movies see their names without values.
    Object *snapshot = vm.newObject();
    vm.defineClass("TextSnapshot", snapshot, [](Interpreter &, const Value &t, Args) { return t; });
    using Native = Value (*)(Interpreter &, const Value &, Args);
    const std::pair<const char *, Native> kSnapshotMethods[] = {
        {"getTextRunInfo",
         [](Interpreter &vm, const Value &, Args) { return Value(static_cast<Object *>(vm.newArray())); }},
        {"setSelectColor", [](Interpreter &, const Value &, Args) { return Value(); }},
        {"findText", [](Interpreter &, const Value &, Args) { return Value(-1); }},
        {"hitTestTextNearPos", [](Interpreter &, const Value &, Args) { return Value(-1); }},
        {"getSelectedText", [](Interpreter &, const Value &, Args) { return Value(""); }},
        {"getText", [](Interpreter &, const Value &, Args) { return Value(""); }},
        {"getSelected", [](Interpreter &, const Value &, Args) { return Value(false); }},
        {"setSelected", [](Interpreter &, const Value &, Args) { return Value(); }},
        {"getCount", [](Interpreter &, const Value &, Args) { return Value(0); }},
    };
    // Enumeration gives the newest member first.
    for (auto it = std::rbegin(kSnapshotMethods); it != std::rend(kSnapshotMethods); ++it)
        snapshot->setOwn(it->first, vm.version() >= 6
                                        ? Value(static_cast<Object *>(vm.newFunction(it->second)))
                                        : Value());

    // Color edits the colour transform of its clip.
    P.color = vm.newObject();
    vm.defineClass("Color", P.color, [](Interpreter &vm, const Value &t, Args a) {
        if (Object *o = t.object())
            o->setOwn("__target", arg(a, 0), avm1::kDontEnum);
        static_cast<void>(vm);
        return t;
    });
    vm.setMethod(P.color, "setRGB", [player](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = targetOf(vm, t.object());
        if (!c)
            return Value();
        std::uint32_t rgb = avm1::toUint32(vm.toNumber(arg(a, 0)));
        // setRGB zeroes the red, green and blue multipliers and puts the colour in the adds:
        // 0x336699 gives adds of 51, 102 and 153; alpha is untouched.
        c->m_cxform.redMult = c->m_cxform.greenMult = c->m_cxform.blueMult = 0;
        c->m_cxform.redAdd = (rgb >> 16) & 0xFF;
        c->m_cxform.greenAdd = (rgb >> 8) & 0xFF;
        c->m_cxform.blueAdd = rgb & 0xFF;
        c->scriptTransformed = true;
        player->markChanged();
        return Value();
    });
    vm.setMethod(P.color, "getRGB", [](Interpreter &vm, const Value &t, Args) {
        MovieClip *c = targetOf(vm, t.object());
        if (!c)
            return Value();
        const auto &x = c->colorTransform();
        return Value(
            static_cast<double>(((x.redAdd & 0xFF) << 16) | ((x.greenAdd & 0xFF) << 8) | (x.blueAdd & 0xFF)));
    });
    vm.setMethod(P.color, "setTransform", [player](Interpreter &vm, const Value &t, Args a) {
        MovieClip *c = targetOf(vm, t.object());
        Object *o = arg(a, 0).object();
        if (!c || !o)
            return Value();
        // A property that is missing or undefined keeps its current value; the others are scaled
        // and clamped to int16.
        auto get = [&](const char *n, std::int16_t &out, double scale) {
            Value v = vm.getMember(Value(o), n);
            if (!v.isUndefined())
                out = static_cast<std::int16_t>(std::clamp(vm.toNumber(v) * scale, -32768.0, 32767.0));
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
    });
    vm.setMethod(P.color, "getTransform", [](Interpreter &vm, const Value &t, Args) {
        MovieClip *c = targetOf(vm, t.object());
        if (!c)
            return Value();
        const auto &x = c->colorTransform();
        Object *r = vm.newObject();
        // The reverse scaling: a multiplier of 256 reads back as 100.
        r->setOwn("ra", Value(x.redMult / 2.56));
        r->setOwn("ga", Value(x.greenMult / 2.56));
        r->setOwn("ba", Value(x.blueMult / 2.56));
        r->setOwn("aa", Value(x.alphaMult / 2.56));
        r->setOwn("rb", Value(x.redAdd));
        r->setOwn("gb", Value(x.greenAdd));
        r->setOwn("bb", Value(x.blueAdd));
        r->setOwn("ab", Value(x.alphaAdd));
        return Value(r);
    });

    installSoundClass();
    installStageClass();

    // Timers run from the frame loop.
    // setInterval(fn, ms, args...) or (object, method, ms, args...); setTimeout fires once.
    for (bool once : {false, true}) {
        vm.setMethod(g, once ? "setTimeout" : "setInterval",
                     [player, once](Interpreter &vm, const Value &, Args a) {
                         // The function form takes (fn, ms, args...) and is checked first; the
                         // object form takes (object, methodName, ms, args...). Any other argument
                         // shape returns undefined and adds nothing.
                         if (a.size() >= 2 && a[0].isObject() && a[0].object()->isFunction()) {
                             std::vector<Value> rest(a.begin() + 2, a.end());
                             // The value addInterval returns is what scripts pass to
                             // clearInterval.
                             return Value(player->addInterval(a[0], Value::null(), "", vm.toNumber(a[1]),
                                                              std::move(rest), once));
                         }
                         if (a.size() >= 3 && a[0].isObject()) {
                             std::vector<Value> rest(a.begin() + 3, a.end());
                             return Value(player->addInterval(Value(), a[0], vm.toString(a[1]),
                                                              vm.toNumber(a[2]), std::move(rest), once));
                         }
                         return Value();
                     });
    }
    // clearTimeout is clearInterval, the same function.
    vm.setMethod(g, "clearInterval", [player](Interpreter &vm, const Value &, Args a) {
        player->clearInterval(vm.toInt32(arg(a, 0)));
        return Value();
    });
    // clearTimeout is the same function object as clearInterval, stored as DontEnum.
    if (const avm1::Property *clear = g->findOwn("clearInterval"))
        g->setOwn("clearTimeout", clear->value, avm1::kDontEnum);
    vm.setMethod(g, "targetPath", [](Interpreter &vm, const Value &, Args a) {
        // targetPath returns a display object's dot path and undefined for any other argument.
        DisplayObject *d = thisDisplay(vm, arg(a, 0));
        return d ? Value(d->dotPath()) : Value();
    });
    // LoadVars: what a load brings arrives through onData, which by default decodes it and calls
    // onLoad with the outcome.
    Object *loadVars = vm.newObject();
    vm.defineClass("LoadVars", loadVars, [](Interpreter &, const Value &t, Args) { return t; });
    vm.setMethod(loadVars, "load", [](Interpreter &vm, const Value &t, Args a) {
        Object *self = t.object();
        if (!self || a.empty())
            return Value(false);
        // Older movies' LoadVars is inert.
        if (vm.version() < 6 || !vm.host().loadData(vm, self, vm.toString(a[0]))) {
            vm.host().log("LoadVars request ignored");
            return Value(false);
        }
        // loaded is reset to false while the request is pending; onData sets it to true when data
        // arrives.
        vm.setMember(t, "loaded", Value(false));
        return Value(true);
    });
    vm.setMethod(loadVars, "decode", [player](Interpreter &vm, const Value &t, Args a) {
        if (Object *self = t.object())
            player->decodeVariables(self, vm.toString(arg(a, 0)));
        return Value();
    });
    vm.setMethod(loadVars, "onData", [player](Interpreter &vm, const Value &t, Args a) {
        Object *self = t.object();
        if (!self)
            return Value();
        // Undefined data means the load failed: nothing is decoded and onLoad receives false.
        const bool ok = !arg(a, 0).isUndefined();
        if (ok) {
            player->decodeVariables(self, vm.toString(arg(a, 0)));
            vm.setMember(t, "loaded", Value(true));
        }
        const Value outcome[] = {Value(ok)};
        // onLoad is looked up on the object at call time, so a script's own handler receives the
        // outcome.
        vm.callMethod(t, "onLoad", outcome);
        return Value();
    });
    for (const char *m : {"send", "sendAndLoad"})
        vm.setMethod(loadVars, m, [](Interpreter &vm, const Value &, Args) {
            vm.host().log("LoadVars request ignored");
            return Value(false);
        });
    // Other loading classes exist but load nothing (XML is a script class of its own).
    for (const char *cls : {"LocalConnection", "SharedObject", "NetConnection", "XMLSocket"}) {
        Object *proto = vm.newObject();
        std::string name = cls;
        vm.defineClass(cls, proto, [](Interpreter &, const Value &t, Args) { return t; });
        // Each of these methods logs the request under the class name and returns false.
        for (const char *m : {"load", "send", "sendAndLoad", "connect", "close"})
            vm.setMethod(proto, m, [name](Interpreter &vm, const Value &, Args) {
                vm.host().log(name + " request ignored");
                return Value(false);
            });
    }
}

} // namespace swf::display
