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
} // namespace

bool drawingContains(const MovieClip &clip, double x, double y) {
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

namespace {

// The fill beginGradientFill(type, colors, alphas, ratios, matrix) describes, or none when the
// type is neither "linear" nor "radial", an array is missing, a ratio is outside 0 to 255 or the
// matrix is no object. Stops are as many as the shortest array has (at most 8, 15 from SWF 8); with
// none the fill is solid black. The player reads a stop's colour, alpha and ratio in turn into one
// value: an element the array does not have (past its length, read again for each stop, or absent)
// leaves the value read before it for that stop, undefined for the colour. Colours count only as
// numbers (RGB, else black); alphas are percentages (not a number: 0), ratios 0 to 255, whole (not
// a number: 0), and a ratio below the one before it stands at that one. The matrix is a box
// {matrixType: "box", x, y, w, h, r} or the 3x3 form {a, b, d, e, g, h} that maps the gradient's
// square (-0.5 to 0.5) to pixels.
std::optional<format::FillStyle> gradientFill(Interpreter &vm, Args a) {
    const std::string type = vm.toString(arg(a, 0));
    Object *colors = arg(a, 1).object(), *alphas = arg(a, 2).object(), *ratios = arg(a, 3).object();
    Object *matrix = arg(a, 4).object();
    if ((type != "linear" && type != "radial") || !colors || !alphas || !ratios || !matrix)
        return std::nullopt;
    auto length = [&](Object *o) { return vm.toInt32(vm.getMember(Value(o), "length")); };
    const int maxStops = vm.version() >= 8 ? 15 : 8;
    const int n = std::min({length(colors), length(alphas), length(ratios), maxStops});
    format::FillStyle fill;
    if (n <= 0) {
        fill.color = {0, 0, 0, 255};
        return fill;
    }
    fill.type = type == "linear" ? format::FillStyle::LinearGradient : format::FillStyle::RadialGradient;
    double lastRatio = 0;
    for (int i = 0; i < n; ++i) {
        const std::string key = std::to_string(i);
        Value v;
        auto read = [&](Object *array) {
            if (i < length(array) && vm.hasProperty(array, key))
                v = vm.getMember(Value(array), key);
        };
        read(colors);
        const std::uint32_t rgb = v.isNumber() ? avm1::toUint32(v.number()) : 0;
        read(alphas);
        const double givenAlpha = vm.toNumber(v);
        const double alpha = std::isnan(givenAlpha) ? 0 : std::clamp(givenAlpha, 0.0, 100.0);
        read(ratios);
        double ratio = vm.toNumber(v);
        ratio = std::isnan(ratio) ? 0 : std::trunc(ratio);
        if (ratio < 0 || ratio > 255)
            return std::nullopt;
        ratio = std::max(ratio, lastRatio);
        lastRatio = ratio;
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

// localToGlobal and globalToLocal: the point object is changed in place.
Value pointTransform(Interpreter &vm, const Value &t, Args a, bool toGlobal) {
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
}

Value hitTest(Interpreter &vm, const Value &t, Args a) {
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
        return Value(playerOf(vm).hitTestShape(d, vm.toNumber(a[0]) * 20, vm.toNumber(a[1]) * 20));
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
}

// The drawing methods record their command; the renderer draws the list.
template <MovieClip::DrawCommand::Kind kind> Value drawNative(Interpreter &vm, const Value &t, Args a) {
    MovieClip *c = thisClip(vm, t);
    if (!c || c->drawing.size() > 100000)
        return Value();
    MovieClip::DrawCommand d;
    d.kind = kind;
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
}

// loadMovie, loadVariables and unloadMovie: a request to the host with the GetURL2 flags.
template <std::uint8_t flags, bool unload> Value requestNative(Interpreter &vm, const Value &t, Args a) {
    if (MovieClip *c = thisClip(vm, t))
        vm.host().requestUrl(vm, c, unload ? std::string() : vm.toString(arg(a, 0)), c->dotPath(), flags);
    return Value();
}

} // namespace

void Player::installMovieClipClass() {
    Interpreter &vm = *m_vm;
    avm1::Prototypes &P = vm.protos();
    P.movieClip = vm.newObject();
    vm.defineClass("MovieClip", P.movieClip, [](Interpreter &, const Value &t, Args) { return t; });

    // Methods of Flash Player 6 and 7 are hidden from older movies. Older movies can make text
    // fields, though they reach them only through their variables.
    static constexpr avm1::Member kMembers[] = {
        displayMethod("play", [](Interpreter &vm, const Value &t, Args) {
            if (MovieClip *c = thisClip(vm, t))
                c->play();
            return Value();
        }),
        displayMethod("stop", [](Interpreter &vm, const Value &t, Args) {
            if (MovieClip *c = thisClip(vm, t))
                c->stop();
            return Value();
        }),
        displayMethod("nextFrame", [](Interpreter &vm, const Value &t, Args) {
            if (MovieClip *c = thisClip(vm, t))
                c->nextFrame();
            return Value();
        }),
        displayMethod("prevFrame", [](Interpreter &vm, const Value &t, Args) {
            if (MovieClip *c = thisClip(vm, t))
                c->prevFrame();
            return Value();
        }),
        displayMethod("gotoAndPlay", [](Interpreter &vm, const Value &t, Args a) {
            if (MovieClip *c = thisClip(vm, t))
                gotoValue(vm, c, arg(a, 0), true);
            return Value();
        }),
        displayMethod("gotoAndStop", [](Interpreter &vm, const Value &t, Args a) {
            if (MovieClip *c = thisClip(vm, t))
                gotoValue(vm, c, arg(a, 0), false);
            return Value();
        }),
        displayMethod("getDepth", [](Interpreter &vm, const Value &t, Args) {
            DisplayObject *d = thisDisplay(vm, t);
            // The root of a level has a depth from SWF 6 on.
            if (!d || (!d->parent() && vm.version() < 6))
                return Value();
            return Value(depthToScript(d->depth()));
        }),
        // The version of the movie the object came from; -1 for anything that is no display object.
        displayMethod("getSWFVersion", [](Interpreter &vm, const Value &t, Args) {
            DisplayObject *d = thisDisplay(vm, t);
            const MovieClip *c = dynamic_cast<MovieClip *>(d);
            if (!c && d)
                c = d->parent();
            const MovieDef *def = c ? c->movieDef() : nullptr;
            return def ? Value(def->version) : Value(-1);
        }),
        displayMethod("getNextHighestDepth", [](Interpreter &vm, const Value &t, Args) {
            MovieClip *c = thisClip(vm, t);
            return c ? Value(depthToScript(c->nextHighestDepth())) : Value();
        }, 7),
        displayMethod("getInstanceAtDepth", [](Interpreter &vm, const Value &t, Args a) {
            MovieClip *c = thisClip(vm, t);
            if (!c)
                return Value();
            DisplayObject *d = c->childAt(depthFromScript(vm.toInt32(arg(a, 0))));
            return d && (d->isTimeline() || d->isTextField()) ? Value(static_cast<Object *>(d)) : Value();
        }, 7),
        displayMethod("swapDepths", [](Interpreter &vm, const Value &t, Args a) {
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
        }),
        // From SWF 6 on it removes a text field it is called on too.
        displayMethod("removeMovieClip", [](Interpreter &vm, const Value &t, Args) {
            Player *player = &playerOf(vm);
            DisplayObject *d = thisDisplay(vm, t);
            if (d && (dynamic_cast<MovieClip *>(d) || (d->isTextField() && vm.version() >= 6)))
                player->removeSprite(vm, d);
            return Value();
        }),
        displayMethod("duplicateMovieClip", [](Interpreter &vm, const Value &t, Args a) {
            Player *player = &playerOf(vm);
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
        }),
        displayMethod("attachMovie", [](Interpreter &vm, const Value &t, Args a) {
            Player *player = &playerOf(vm);
            MovieClip *c = thisClip(vm, t);
            if (!c || !player->movie())
                return Value();
            const Character *ch = player->exportedCharacter(vm.toString(arg(a, 0)));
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
        }),
        displayMethod("createEmptyMovieClip", [](Interpreter &vm, const Value &t, Args a) {
            Player *player = &playerOf(vm);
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
        }, 6),
        displayMethod("createTextField", [](Interpreter &vm, const Value &t, Args a) {
            Player *player = &playerOf(vm);
            MovieClip *c = thisClip(vm, t);
            if (!c || !c->canHold(nullptr))
                return Value();
            auto *tf = vm.heap().make<EditText>(*player, nullptr, vm.protos().textField);
            tf->m_name = vm.toString(arg(a, 0));
            // The position and size are whole pixels.
            tf->m_transform.tx = vm.toInt32(arg(a, 2)) * 20.0;
            tf->m_transform.ty = vm.toInt32(arg(a, 3)) * 20.0;
            tf->width = vm.toInt32(arg(a, 4)) * 20.0;
            tf->height = vm.toInt32(arg(a, 5)) * 20.0;
            c->placeChild(tf, depthFromScript(vm.toInt32(arg(a, 1))));
            // Only Flash Player 8 movies get the new field back; older ones find it by name.
            if (vm.version() < 8)
                return Value();
            return Value(static_cast<Object *>(tf->scriptView()));
        }),
        displayMethod("getBytesLoaded", [](Interpreter &vm, const Value &, Args) {
            Player *player = &playerOf(vm);
            return Value(static_cast<double>(player->swfBytes().size()));
        }),
        displayMethod("getBytesTotal", [](Interpreter &vm, const Value &, Args) {
            Player *player = &playerOf(vm);
            return Value(static_cast<double>(player->swfBytes().size()));
        }),
        displayMethod("getBounds", [](Interpreter &vm, const Value &t, Args a) {
            DisplayObject *d = thisDisplay(vm, t);
            if (!d)
                return Value();
            double x0, y0, x1, y1;
            d->localBounds(x0, y0, x1, y1);
            DisplayObject *space = a.size() > 0 ? thisDisplay(vm, a[0]) : nullptr;
            if (x0 > x1) {
                // Nothing drawn: every edge is the largest twip count a 28-bit coordinate holds.
                x0 = y0 = x1 = y1 = 0x7FFFFFF;
            } else if (space && space != d) {
                // The box of the clip's own bounds as seen in the other clip's coordinates: up to
                // the stage through this clip's matrices, then down through the other's.
                const Transform toStage = globalTransform(d), m = globalTransform(space);
                const double det = m.a * m.d - m.c * m.b;
                if (det != 0) {
                    const double cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
                    double px[4], py[4];
                    for (int k = 0; k < 4; ++k) {
                        double sx, sy;
                        toStage.map(cx[k], cy[k], sx, sy);
                        const double dx = sx - m.tx, dy = sy - m.ty;
                        px[k] = (m.d * dx - m.c * dy) / det;
                        py[k] = (-m.b * dx + m.a * dy) / det;
                    }
                    // The player keeps the box in whole twips.
                    x0 = std::round(*std::min_element(px, px + 4));
                    x1 = std::round(*std::max_element(px, px + 4));
                    y0 = std::round(*std::min_element(py, py + 4));
                    y1 = std::round(*std::max_element(py, py + 4));
                }
            }
            Object *r = vm.newObject();
            r->setOwn("xMin", Value(x0 / 20));
            r->setOwn("xMax", Value(x1 / 20));
            r->setOwn("yMin", Value(y0 / 20));
            r->setOwn("yMax", Value(y1 / 20));
            return Value(r);
        }),
        displayMethod("localToGlobal",
                      [](Interpreter &vm, const Value &t, Args a) { return pointTransform(vm, t, a, true); }),
        displayMethod("globalToLocal",
                      [](Interpreter &vm, const Value &t, Args a) { return pointTransform(vm, t, a, false); }),
        displayMethod("hitTest", hitTest),
        displayMethod("lineStyle", drawNative<MovieClip::DrawCommand::LineStyle>, 6),
        displayMethod("beginFill", drawNative<MovieClip::DrawCommand::BeginFill>, 6),
        displayMethod("beginGradientFill", [](Interpreter &vm, const Value &t, Args a) {
            MovieClip *c = thisClip(vm, t);
            if (!c || c->drawing.size() > 100000)
                return Value();
            MovieClip::DrawCommand d;
            d.kind = MovieClip::DrawCommand::BeginFill;
            if (std::optional<format::FillStyle> fill = gradientFill(vm, a))
                d.gradient = std::make_shared<const format::FillStyle>(std::move(*fill));
            else
                d.kind = MovieClip::DrawCommand::EndFill; // no fill begins
            c->drawing.push_back(std::move(d));
            return Value();
        }, 6),
        displayMethod("moveTo", drawNative<MovieClip::DrawCommand::MoveTo>, 6),
        displayMethod("lineTo", drawNative<MovieClip::DrawCommand::LineTo>, 6),
        displayMethod("curveTo", drawNative<MovieClip::DrawCommand::CurveTo>, 6),
        displayMethod("endFill", drawNative<MovieClip::DrawCommand::EndFill>, 6),
        displayMethod("clear", [](Interpreter &vm, const Value &t, Args) {
            if (MovieClip *c = thisClip(vm, t))
                c->drawing.clear();
            return Value();
        }, 6),
        displayMethod("setMask", [](Interpreter &vm, const Value &t, Args a) {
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
        }, 6),
        displayMethod("startDrag",
                      [](Interpreter &vm, const Value &t, Args a) {
                          DisplayObject *d = thisDisplay(vm, t);
                          if (!d)
                              return Value();
                          double bounds[4];
                          const bool bounded = a.size() >= 5;
                          for (int i = 0; bounded && i < 4; ++i)
                              bounds[i] = vm.toNumber(a[std::size_t(i) + 1]);
                          playerOf(vm).startDrag(d, vm.toBoolean(arg(a, 0)), bounded ? bounds : nullptr);
                          return Value();
                      }),
        displayMethod("stopDrag",
                      [](Interpreter &vm, const Value &, Args) {
                          playerOf(vm).stopDrag();
                          return Value();
                      }),
        // Loading goes to the host as the GetURL2 action would ask for it.
        displayMethod("loadMovie", requestNative<0x40, false>),
        displayMethod("loadVariables", requestNative<0xC0, false>),
        displayMethod("unloadMovie", requestNative<0x40, true>),
        displayMethod("getURL", [](Interpreter &vm, const Value &t, Args a) {
            vm.host().requestUrl(vm, thisClip(vm, t), vm.toString(arg(a, 0)), vm.toString(arg(a, 1)), 0);
            return Value();
        }),
        // A clip with button events answers the pointer while enabled, showing the hand cursor.
        avm1::boolean("enabled", true),
        avm1::boolean("useHandCursor", true),
    };
    avm1::defineMembers(vm, P.movieClip, kMembers);
}

} // namespace swf::display
