// Writes the seed corpus of the fuzzers: movies, single tag records, action blocks, sounds and
// containers made with our writer, plus the action blocks and sounds of the movies found under
// each SWF_DIR (read there; only the seeds go to DIR).
// Usage: fuzz_seeds DIR [SWF_DIR...] (creates DIR/<fuzzer> for each fuzzer).
#include "fuzz_common.h"

#include "fixtures/movie_builder.h"
#include "store/container.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace sf = swf::format;
namespace fs = std::filesystem;

namespace {

// Each call replaces any earlier file of that name; nothing here checks whether the write
// succeeded.
void save(const fs::path &dir, const std::string &name, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Hand-assembled action blocks. Blocks 0 to 4 also go into kitchenSink's sprite, button, init and
// clip actions, every block is added there as a DoAction, and main saves each one as a seed for
// fuzz_actions and fuzz_avm1.
const std::vector<std::uint8_t> kActions[] = {
    {0x07, 0x00},
    {0x96, 0x04, 0x00, 0x00, 'h', 'i', 0x00, 0x26, 0x00},
    {0x88, 0x04, 0x00, 0x01, 0x00, 'x',  0x00, 0x96, 0x0B, 0x00, 0x08, 0x00,
     0x06, 0x00, 0x00, 0xF8, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x3C, 0x00},
    {0x81, 0x02, 0x00, 0x01, 0x00, 0x00},
    // push true, if +1 (skip stop), stop, play
    {0x96, 0x02, 0x00, 0x05, 0x01, 0x9D, 0x02, 0x00, 0x01, 0x00, 0x07, 0x06, 0x00},
    // function f() { return 1; } with DefineFunction
    {0x9B, 0x07, 0x00, 'f', 0x00, 0x00, 0x00, 0x08, 0x00, 0x96, 0x05, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00,
     0x3E, 0x00},
    // push null, undefined, register 1, int, float, constant 8-bit
    {0x96, 0x0D, 0x00, 0x02, 0x03, 0x04, 0x01, 0x07, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0x17,
     0x00},
};

// Builds one movie that holds as many tag kinds as possible for the given version, so that every
// listed tag parser and writer gets a seed. The movie has two frames, and the second removes the
// button at depth 5.
fixtures::MovieBuilder kitchenSink(int version) {
    using namespace fixtures;
    MovieBuilder b(version);
    b.background(rgb(0x808080));
    auto rect = b.rectangle({0, 1000, 0, 500}, radialGradient({{0, rgb(0xFF)}, {255, rgba(0x00FF0080)}}),
                            line(20, rgb(0)));
    auto bmp = b.bitmap(2, 2, {0xFF000000, 0xFFFFFFFF, 0x80800000, 0}, true);
    b.circle(0, 0, 300, bitmapFill(bmp, false), {});
    auto font = b.embeddedFont("F", u"AB\u4E2D");
    b.deviceFont("_sans");
    b.staticText(font, u"AB\u4E2D", 240, rgb(0x123456));
    EditTextOptions eo;
    eo.fontId = font;
    eo.variableName = "v";
    eo.initialText = "x";
    eo.html = true;
    auto field = b.editText(eo);
    SpriteBuilder s;
    s.place(1, rect, scaled(0.5, 10, 10), "r").frameLabel("a").doAction(kActions[1]).showFrame();
    s.move(1, scaled(2)).showFrame().remove(1).showFrame();
    auto sprite = b.sprite(s);

    sf::DefineButton2 button;
    // Each define takes the builder's next free id before it is added, so later tags can refer to
    // it.
    button.id = b.nextId();
    sf::ButtonRecord br;
    br.stateUp = br.stateOver = br.stateDown = br.stateHitTest = true;
    br.characterId = rect;
    br.depth = 1;
    button.records = {br};
    button.actions = {{sf::buttoncond::kOverDownToOverUp, kActions[0]}, {0x4E << 9, kActions[3]}};
    b.define(button);

    sf::DefineMorphShape morph;
    morph.id = b.nextId();
    sf::MorphFillStyle mf;
    mf.endColor = {0, 0, 255, 255};
    morph.fillStyles = {mf};
    sf::MorphLineStyle ml;
    ml.startWidth = 10;
    ml.endWidth = 20;
    morph.lineStyles = {ml};
    sf::StyleChangeRecord ms;
    ms.moveX = 0;
    ms.moveY = 0;
    ms.fillStyle0 = 1;
    morph.startEdges.records = {ms, sf::StraightEdgeRecord{100, 0}, sf::CurvedEdgeRecord{0, 100, -100, 0}};
    // The end shape's first record keeps the move to the origin but sets no fill style.
    ms.fillStyle0.reset();
    morph.endEdges.records = {ms, sf::StraightEdgeRecord{200, 0}, sf::CurvedEdgeRecord{0, 200, -200, 0}};
    b.define(morph);

    sf::DefineSound sound{b.nextId(), 2, 2, true, false, 1152, {0x00, 0x00, 0xFF, 0xFB, 0x90, 0x00}};
    b.define(sound);
    b.define(sf::DefineBitsJpeg3{
        b.nextId(), {0xFF, 0xD8, 0xFF, 0xD9}, sf::deflateZlib(std::vector<std::uint8_t>(4, 0x80))});
    b.define(sf::DefineBitsJpeg2{b.nextId(), {0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD8, 0xFF, 0xD9}});
    b.add(sf::JpegTables{{0xFF, 0xD8, 0xFF, 0xD9}});
    b.define(sf::DefineBits{b.nextId(), {0xFF, 0xD8, 0xFF, 0xD9}});
    b.add(sf::ExportAssets{{{sprite, "clip"}}});
    // Init actions for the exported sprite, which also appears in this movie's ExportAssets.
    b.add(sf::DoInitAction{sprite, kActions[2]});
    sf::StartSound start;
    start.soundId = sound.id;
    start.info.loopCount = 2;
    start.info.envelope = std::vector<sf::SoundEnvelopePoint>{{0, 32768, 32768}};
    b.add(start);
    sf::SoundStreamHead head;
    head.compression = 2;
    head.sampleCount = 576;
    head.latencySeek = 0;
    b.add(head);
    b.add(sf::SoundStreamBlock{{0x40, 0x02, 0x00, 0x00, 0xFF, 0xFB}});

    sf::PlaceObject2 clip;
    clip.depth = 2;
    clip.characterId = sprite;
    clip.name = "c";
    clip.clipActions = sf::ClipActions{
        sf::clipevent::kEnterFrame | sf::clipevent::kLoad,
        {{sf::clipevent::kEnterFrame, 0, kActions[4]}, {sf::clipevent::kLoad, 0, kActions[0]}}};
    b.add(clip);
    sf::PlaceObject2 p3;
    p3.version = 3;
    p3.depth = 3;
    p3.characterId = field;
    p3.filters = std::vector<sf::Filter>{{2, std::vector<std::uint8_t>(15, 7)}};
    p3.blendMode = 2;
    b.add(p3);
    b.add(sf::PlaceObject{rect, 4, scaled(1.0, 5, 5), sf::ColorTransform{128, 128, 128, 256, 10, 0, 0, 0}});
    // Depth 5 holds the button for the first frame only; RemoveObject2 takes it away before the
    // second.
    b.place(5, button.id);
    for (const auto &a : kActions)
        b.doAction(a);
    b.showFrame();
    b.add(sf::RemoveObject2{5});
    b.showFrame();
    return b;
}

} // namespace

// fuzz_sound's input: format, rate, size and channels in one byte, the sample count, SoundInfo
// choices, then the data.
std::vector<std::uint8_t> soundSeed(const sf::DefineSound &s, std::uint8_t infoFlags) {
    // Byte 0 packs format into the high nibble, the rate's low two bits into bits 2 and 3, 16-bit
    // into bit 1 and stereo into bit 0. Example: format 2, rate 2, 16-bit mono gives 32 + 8 + 2 =
    // 42.
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>((s.format << 4) | ((s.rate & 3) << 2) |
                                                                (s.is16Bit ? 2 : 0) | (s.stereo ? 1 : 0))};
    // The sample count follows in four little-endian bytes; 1152 (0x480) gives 0x80, 0x04, 0, 0.
    for (int i = 0; i < 4; ++i)
        seed.push_back(static_cast<std::uint8_t>(s.sampleCount >> (8 * i)));
    seed.insert(seed.end(), {infoFlags, 2, 9});
    // The sound data follows the header bytes unchanged.
    seed.insert(seed.end(), s.data.begin(), s.data.end());
    return seed;
}

// Action blocks (DoAction, DoInitAction, clip events) and sounds of a parsed movie, sprites included.
void harvest(const std::vector<sf::Tag> &tags, const fs::path &actions, const fs::path &sounds, int &n) {
    // n is shared with the caller and across recursion, so every harvested file gets a new number.
    for (const auto &tag : tags) {
        if (const auto *d = std::get_if<sf::DoAction>(&tag)) {
            if (!d->actions.empty())
                save(actions, "harvest-" + std::to_string(n++), d->actions);
        } else if (const auto *s = std::get_if<sf::DefineSound>(&tag)) {
            std::vector<std::uint8_t> seed = soundSeed(*s, 0);
            // Long sounds are cut to 64 KiB so that large movies do not make oversized seeds.
            if (seed.size() > 65536)
                seed.resize(65536);
            save(sounds, "harvest-" + std::to_string(n++), seed);
        } else if (const auto *sp = std::get_if<sf::DefineSprite>(&tag)) {
            // Sprites carry their own tag lists, so their actions and sounds are collected the
            // same way.
            harvest(sp->tags, actions, sounds, n);
        }
    }
}

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR [SWF_DIR...]\n");
        // Exit status 2 marks a usage error, apart from the 0 of a normal run.
        return 2;
    }
    fs::path root = argv[1];
    fs::path movies = root / "fuzz_movie", records = root / "fuzz_records", actions = root / "fuzz_actions";
    fs::path engine = root / "fuzz_engine", avm1 = root / "fuzz_avm1", sounds = root / "fuzz_sound",
             containers = root / "fuzz_container";
    // create_directories leaves existing directories in place, so the tool can run again over the
    // same DIR.
    for (const auto &d : {movies, records, actions, engine, avm1, sounds, containers})
        fs::create_directories(d);
    int n = 0;
    // Every version from 4 to 8 gives an uncompressed and a compressed movie seed.
    for (int version : {4, 5, 6, 7, 8}) {
        auto builder = kitchenSink(version);
        for (bool compress : {false, true})
            save(movies, "movie-v" + std::to_string(version) + (compress ? "-cws" : "-fws"),
                 builder.bytes(compress));
        // Only top-level tags whose code is in kRecordCodes become record seeds; any other tag is
        // skipped.
        for (const auto &tag : builder.movie().tags) {
            std::uint16_t code = sf::tagCode(tag);
            std::size_t index = 0;
            while (index < std::size(fuzzcheck::kRecordCodes) && fuzzcheck::kRecordCodes[index] != code)
                ++index;
            if (index == std::size(fuzzcheck::kRecordCodes))
                continue;
            // Byte 0 is the index into kRecordCodes and byte 1 is version minus 3, which
            // fuzz_records turns back into the same code and version. Example: version 6 gives
            // byte 1 = 3, and 3 + 3 % 6 = 6.
            std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(index),
                                              static_cast<std::uint8_t>(version - 3)};
            // The body is written for the same version that byte 1 records.
            auto body = sf::writeTagBody(tag, version);
            seed.insert(seed.end(), body.begin(), body.end());
            save(records, "record-" + std::to_string(n++), seed);
        }
    }
    int k = 0;
    for (const auto &a : kActions) {
        save(actions, "actions-" + std::to_string(k), a);
        // fuzz_actions and fuzz_avm1 get the same blocks under the same names.
        save(avm1, "actions-" + std::to_string(k++), a);
    }
    for (int version : {5, 6, 8}) {
        auto builder = kitchenSink(version);
        // The engine seed is the compressed movie; the container seeds are that movie wrapped,
        // when wrapping succeeds, and the plain uncompressed movie.
        save(engine, "movie-v" + std::to_string(version), builder.bytes(true));
        auto container = store::wrapMovie(builder.bytes(true));
        if (container.ok())
            save(containers, "container-v" + std::to_string(version), container.container);
        save(containers, "movie-v" + std::to_string(version), builder.bytes(false));
    }
    // A byte ramp in steps of 7 that wraps at 256; for example, entry 37 gives 259 mod 256 = 3.
    std::vector<std::uint8_t> pcm(2000);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::uint8_t>(i * 7);
    save(sounds, "pcm8", soundSeed({1, 0, 1, false, false, 2000, pcm}, 1 | 2 | 4 | 8));
    save(sounds, "pcm16-stereo", soundSeed({1, 3, 3, true, true, 500, pcm}, 16));
    save(sounds, "adpcm", soundSeed({1, 1, 1, true, false, 8000, pcm}, 1));
    save(sounds, "mp3", soundSeed({1, 2, 2, true, false, 1152, {0x00, 0x00, 0xFF, 0xFB, 0x90, 0x00}}, 0));
    // Movies of other authors: their scripts and sounds seed the engine's fuzzers.
    int harvested = 0;
    // Each SWF_DIR is walked recursively; an error ends the walk of that directory without a
    // message.
    for (int i = 2; i < argc; ++i) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(argv[i], ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Only regular files ending in .swf are read; anything else is skipped.
            if (it->path().extension() != ".swf" || !it->is_regular_file())
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
            sf::ParseOptions options;
            options.lenient = true;
            // Lenient parsing keeps more movies from other writers, and a movie that still fails
            // is skipped.
            auto movie = sf::parseMovie(bytes, options);
            // Harvested actions go to fuzz_avm1 only, and harvested sounds go to fuzz_sound.
            if (movie)
                harvest(movie->tags, avm1, sounds, harvested);
        }
    }
    return 0;
}
