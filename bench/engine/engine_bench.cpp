// Movie engine figures on a lesson movie as the authoring tools of its day wrote one: a CWS movie
// of about 1.5 MB uncompressed (vector artwork of thousands of shapes, photos, an embedded font,
// static text, a script per page) with the page clip "koj2" of 100 frames.
// - load to ready: inflate, parse, build, first frame's scripts (target 15 ms);
// - one goto + variable read on the page clip, paging on and jumping about (target 0.2 ms).
#include "fixtures/avm1_assembler.h"
#include "fixtures/movie_builder.h"
#include "swf/display/player.h"
#include "swf/format/actions.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace sf = swf::format;
using Code = sf::ActionCode;

// The goto benchmark only visits frames 1 to kPages - 1, so the cover frame is never a target.
constexpr int kPages = 100; // frames of koj2; frame 0 is the cover
constexpr int kShapes = 1600;
// Each shape gets two outlines of kEdgesPerShape / 2 edges, so 100 edges per shape and 160,000
// over the 1600 shapes.
constexpr int kEdgesPerShape = 100;
constexpr int kPhotos = 4;
// Side in pixels; lessonMovie shows each photo in a rectangle of kPhotoSide * 20 twips, at 20
// twips to the pixel.
constexpr int kPhotoSide = 240;
// The embedded font holds the kGlyphs code points from U+4E00, and caption reduces every index
// modulo kGlyphs, so each character it produces has a glyph.
constexpr int kGlyphs = 400;

// A linear congruential generator with a fixed seed, so every run builds the same movie byte for
// byte.
class Random {
public:
    std::int32_t next(int range) {
        // The unsigned arithmetic wraps modulo 2^32.
        m_seed = m_seed * 1664525u + 1013904223u;
        // Drops the low 8 bits, then maps the rest into [-range, range]: with range 3 the modulus
        // is 7, and remainders 0..6 minus 3 give -3..3.
        return static_cast<std::int32_t>((m_seed >> 8) % static_cast<std::uint32_t>(2 * range + 1)) - range;
    }

private:
    std::uint32_t m_seed = 7;
};

// A drawing: closed outlines of straight and curved edges, filled and stroked.
sf::ShapeWithStyle drawing(Random &rnd) {
    sf::ShapeWithStyle s;
    // next(0x7FFFFF) may be negative; after the cast and the shift by 8, only its low 24 bits
    // remain, and they become the colour, with 0xFF as the last byte.
    auto colour = [&] { return fixtures::rgba(static_cast<std::uint32_t>(rnd.next(0x7FFFFF)) << 8 | 0xFF); };
    // next(3) yields one of seven values from -3 to 3, so about one shape in seven gets a single
    // gradient fill and the rest get two solid fills.
    if (rnd.next(3) == 0)
        s.styles.fillStyles = {fixtures::linearGradient({{0, colour()}, {255, colour()}})};
    else
        s.styles.fillStyles = {fixtures::solidFill(colour()), fixtures::solidFill(colour())};
    // The stroke width comes out between 10 and 30.
    s.styles.lineStyles = {fixtures::line(static_cast<std::uint16_t>(20 + rnd.next(10)), colour())};
    for (int outline = 0; outline < 2; ++outline) {
        // emplace_back returns the new variant, so start points into s.records; it is filled
        // before the next push_back, which may reallocate.
        auto &start = std::get<sf::StyleChangeRecord>(
            s.records.emplace_back(std::in_place_type<sf::StyleChangeRecord>));
        start.moveX = rnd.next(3000);
        start.moveY = rnd.next(3000);
        // Style indices are 1-based. With two solid fills, outline 0 uses fill 1 and outline 1
        // uses fill 2. With the single gradient, 1 % 1 is 0, so both outlines use fill 1.
        start.fillStyle1 = 1 + outline % static_cast<int>(s.styles.fillStyles.size());
        start.lineStyle = 1;
        for (int e = 0; e < kEdgesPerShape / 2; ++e) {
            // Edges 0, 3, 6 and so on are curved, the others straight. When e % 5 == 1, the
            // straight edge's second delta is 0.
            if (e % 3 == 0)
                s.records.push_back(
                    sf::CurvedEdgeRecord{rnd.next(300), rnd.next(300), rnd.next(300), rnd.next(300)});
            else
                s.records.push_back(sf::StraightEdgeRecord{rnd.next(500), e % 5 == 1 ? 0 : rnd.next(500)});
        }
    }
    return s;
}

// A photo-like picture: smooth shading with grain, which compresses about as well as real ones.
std::vector<std::uint32_t> photo(Random &rnd, int index) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPhotoSide * kPhotoSide));
    for (int y = 0; y < kPhotoSide; ++y)
        for (int x = 0; x < kPhotoSide; ++x) {
            // Adds grain of up to ±12 to the base and clamps the result to 0..255.
            auto channel = [&](int base) {
                return static_cast<std::uint32_t>(std::clamp(base + rnd.next(12), 0, 255));
            };
            // Red ramps across x and shifts 40 per photo index, so the four photos differ; green
            // ramps down y at three quarters speed; blue runs along the diagonal.
            std::uint32_t r = channel((x + index * 40) % 256), g = channel((y * 3 / 4) % 256),
                          b = channel((x + y) / 2 % 256);
            pixels[static_cast<std::size_t>(y * kPhotoSide + x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return pixels;
}

// Builds 27 UTF-16 units: 第, a page glyph, 页, then 24 glyphs picked by page. For page 5 the second
// unit is U+4E05, and the first of the 24 is U+4E00 + 155.
std::u16string caption(int page) {
    std::u16string s = u"第";
    s += static_cast<char16_t>(0x4E00 + page % kGlyphs);
    s += u"页";
    for (int i = 0; i < 24; ++i)
        s += static_cast<char16_t>(0x4E00 + (page * 31 + i * 7) % kGlyphs);
    return s;
}

// Encodes each UTF-16 unit on its own in one to three bytes; for example, U+4E00 becomes E4 B8 80.
std::string utf8(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The first frame's script: helpers and state a lesson sets up before its first page.
std::vector<std::uint8_t> setupScript() {
    fixtures::Avm1Assembler a;
    // BM_LoadLessonToReady reads koj1 back to check that this script ran during loading.
    a.setVar("koj1", "1");
    // Defines 40 two-argument functions, helper0 to helper39, each returning (a + b) * f; every
    // page script looks up helper3.
    for (int f = 0; f < 40; ++f) {
        a.beginFunction("helper" + std::to_string(f), {"a", "b"})
            .push("a")
            .op(Code::GetVariable)
            .push("b")
            .op(Code::GetVariable)
            .op(Code::Add2)
            .pushInt(f)
            .op(Code::Multiply)
            .op(Code::Return)
            .endFunction();
    }
    // Sets 200 variables, state0 to state199, to v * 1.5; for example, state3 is 4.5.
    for (int v = 0; v < 200; ++v)
        a.setVar("state" + std::to_string(v), static_cast<double>(v) * 1.5);
    // A loop over an array, as lessons fill their answer tables.
    a.push("answers").pushInt(0).op(Code::InitArray).op(Code::SetVariable);
    a.push("i").pushInt(0).op(Code::SetVariable);
    // The loop sets answers[i] = i * 3 and then increments i. It branches back while the new i is
    // below 100, so the branch is taken 99 times and i ends at 100.
    a.label("loop")
        .push("answers")
        .op(Code::GetVariable)
        .push("i")
        .op(Code::GetVariable)
        .push("i")
        .op(Code::GetVariable)
        .pushInt(3)
        .op(Code::Multiply)
        .op(Code::SetMember)
        .push("i")
        .push("i")
        .op(Code::GetVariable)
        .op(Code::Increment)
        .op(Code::SetVariable)
        .push("i")
        .op(Code::GetVariable)
        .pushInt(100)
        .op(Code::Less2)
        .branchIf("loop");
    return a.bytes();
}

// A page's script: its caption into tt (by the three path styles lessons use), a few state
// variables, stop.
std::vector<std::uint8_t> pageScript(int page) {
    // page % 3 rotates the three paths across consecutive pages. koj2 sits on the root timeline,
    // so _parent from koj2 is the root as well.
    static const char *const captionPaths[] = {"_root.tt", "_parent.tt", "/:tt"};
    fixtures::Avm1Assembler a;
    // pushConstant(n) pushes the n-th string of this pool.
    a.constants({captionPaths[page % 3], "page", "visited", "score"});
    // The UTF-8 caption stored here is what BM_GotoFrameAndGetVariable compares for page 42.
    a.pushConstant(0).push(utf8(caption(page))).op(Code::SetVariable);
    a.pushConstant(1).pushInt(page).op(Code::SetVariable);
    a.push("_root").op(Code::GetVariable).pushConstant(2).pushBool(true).op(Code::SetMember);
    // score = score + page, so score grows with every page that runs its script.
    a.pushConstant(3)
        .pushConstant(3)
        .op(Code::GetVariable)
        .pushInt(page)
        .op(Code::Add2)
        .op(Code::SetVariable);
    a.push("helper3").op(Code::GetVariable).op(Code::Pop);
    // Stop holds koj2 on the page until the next goto.
    a.op(Code::Stop);
    return a.bytes();
}

std::vector<std::uint8_t> lessonMovie() {
    Random rnd;
    fixtures::MovieBuilder mb(6, 800, 600, 12);
    std::vector<std::uint16_t> shapes;
    // All shapes are defined up front with the same bounds, and pages refer to them by id.
    for (int i = 0; i < kShapes; ++i)
        shapes.push_back(mb.shape(drawing(rnd), {-4000, 4000, -4000, 4000}));
    std::vector<std::uint16_t> photos;
    for (int i = 0; i < kPhotos; ++i) {
        std::uint16_t bmp = mb.bitmap(kPhotoSide, kPhotoSide, photo(rnd, i));
        // Each photo is placed as a rectangle with a bitmap fill, not as the bitmap itself.
        photos.push_back(mb.rectangle({0, kPhotoSide * 20, 0, kPhotoSide * 20}, fixtures::bitmapFill(bmp)));
    }
    std::u16string chars;
    for (int i = 0; i < kGlyphs; ++i)
        chars += static_cast<char16_t>(0x4E00 + i);
    // Adds the two fixed characters of every caption to the font.
    chars += u"第页";
    std::uint16_t font = mb.embeddedFont("SimSun", chars);

    fixtures::SpriteBuilder pages;
    constexpr int kDepths = 14; // per page: 10 drawings, 3 lines of text, a photo
    for (int f = 0; f < kPages; ++f) {
        // Every page after the cover first removes all 14 depths, so objects do not pile up from
        // frame to frame.
        if (f > 0)
            for (int d = 1; d <= kDepths; ++d)
                pages.remove(static_cast<std::uint16_t>(d));
        pages.doAction(pageScript(f));
        // Page f uses shapes f * 10 + 1 to f * 10 + 10; page 99 reaches index 1000, which is under
        // 1600.
        for (int d = 1; d <= 10; ++d)
            pages.place(static_cast<std::uint16_t>(d),
                        shapes[static_cast<std::size_t>(f * 10 + d) % shapes.size()],
                        fixtures::scaled(0.5, 4000 + rnd.next(3000), 6000 + rnd.next(3000)));
        for (int line = 0; line < 3; ++line) {
            // Each page defines three new static texts with captions 3f, 3f + 1 and 3f + 2, so the
            // movie holds 300 text definitions.
            std::uint16_t text = mb.staticText(font, caption(f * 3 + line), 320, fixtures::rgb(0x202020));
            pages.place(static_cast<std::uint16_t>(11 + line), text,
                        fixtures::scaled(1.0, 400, 400 + line * 500));
        }
        // Photo f % 4 goes at the last depth, above the drawings and the text.
        pages.place(kDepths, photos[static_cast<std::size_t>(f) % photos.size()],
                    fixtures::scaled(1.0, 9000, 2000));
        pages.showFrame();
    }
    std::uint16_t clip = mb.sprite(pages);
    // The setup script is added before koj2 is placed, both in the root's single frame.
    mb.doAction(setupScript());
    mb.place(1, clip, {}, "koj2");
    mb.showFrame();
    // bytes(true) produces the compressed CWS form.
    return mb.bytes(true);
}

const std::vector<std::uint8_t> &lesson() {
    // Built once on first use and shared by every benchmark, so building it stays outside the
    // timed loops.
    static const std::vector<std::uint8_t> bytes = lessonMovie();
    return bytes;
}

// What the movie holds, reported beside the figures.
void describe(benchmark::State &state) {
    const auto &bytes = lesson();
    auto movie = sf::parseMovie(bytes);
    if (!movie) {
        state.SkipWithError(movie.error().what.c_str());
        return;
    }
    double records = 0, actions = 0;
    // The lambda takes itself as an argument to recurse, so tags inside sprites (koj2's pages) are
    // counted too.
    auto count = [&](const std::vector<sf::Tag> &tags, auto &self) -> void {
        for (const auto &t : tags) {
            if (const auto *s = std::get_if<sf::DefineShape>(&t))
                records += static_cast<double>(s->shape.records.size());
            if (const auto *a = std::get_if<sf::DoAction>(&t))
                actions += static_cast<double>(sf::decodeActions(a->actions).actions.size());
            if (const auto *sp = std::get_if<sf::DefineSprite>(&t))
                self(sp->tags, self);
        }
    };
    count(movie->tags, count);
    state.counters["cws_bytes"] = static_cast<double>(bytes.size());
    // fileLength is the uncompressed length from the header, reported beside the compressed size.
    state.counters["movie_bytes"] = static_cast<double>(movie->header.fileLength);
    state.counters["shape_records"] = records;
    state.counters["actions"] = actions;
}

void BM_LoadLessonToReady(benchmark::State &state) {
    // Runs before the loop, so describe's parse is not timed.
    describe(state);
    const auto &bytes = lesson();
    for (auto _ : state) {
        // A new Player each iteration, so every timed load covers inflate, parse, build and the
        // first frame's scripts.
        swf::display::Player p;
        std::string error;
        if (!p.load(bytes, error))
            state.SkipWithError(error.c_str());
        auto marker = p.getVariable("koj1");
        if (marker != "1")
            state.SkipWithError("the lesson marker koj1 is not set after loading");
        benchmark::DoNotOptimize(marker);
    }
}
BENCHMARK(BM_LoadLessonToReady)->Unit(benchmark::kMillisecond);

// Arg 0: the next page each time (paging with the pager); arg 1: jumps forward and back.
void BM_GotoFrameAndGetVariable(benchmark::State &state) {
    swf::display::Player p;
    std::string error;
    if (!p.load(lesson(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    bool jump = state.range(0) != 0;
    int page = 1;
    for (auto _ : state) {
        p.gotoFrame("koj2", page);
        auto tt = p.getVariable("tt");
        benchmark::DoNotOptimize(tt);
        // Both formulas keep page in 1..99. When paging, 99 % 99 + 1 gives 1. When jumping from 1,
        // (37 + 11) % 99 + 1 gives 49, then (1813 + 11) % 99 + 1 gives 43.
        page = jump ? (page * 37 + 11) % (kPages - 1) + 1 : page % (kPages - 1) + 1;
    }
    // Checked after the timed loop: if the goto does not leave page 42's caption in tt, the run is
    // marked as an error.
    p.gotoFrame("koj2", 42);
    if (p.getVariable("tt") != utf8(caption(42)))
        state.SkipWithError("tt is not page 42's caption");
}
BENCHMARK(BM_GotoFrameAndGetVariable)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
