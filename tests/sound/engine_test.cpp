// Sound of movies played by the engine: StartSound of timeline frames, streaming sound kept in
// step with the frames across gotos, on the root and in sprites, and the movie player control
// stopping every sound when its movie goes.
#include "fixtures/avm1_assembler.h"
#include "sound/sound_fixtures.h"

#include "moviehost/soundbridge.h"
#include "moviehost/tshockwaveflash.h"
#include "swf/display/player.h"
#include "swf/sound/player.h"
#include "tools/lessonc/compiler.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace soundtest;
namespace ss = swf::sound;
namespace sd = swf::display;
using fixtures::Avm1Assembler;
using Op = fixtures::Avm1Assembler::Code;

namespace {

// 441 samples is 10 ms of sound at 44.1 kHz.
constexpr std::size_t kSpf = 441; // stream samples per frame (44.1 kHz)
// The number of frames that carry a stream block.
constexpr int kBlocks = 10;

// 44.1 kHz mono PCM holding one value, so the mix tells which sounds play.
sf::DefineSound constantSound(std::uint16_t id, std::int16_t value, std::size_t frames = 44100) {
    // Format 3, rate code 3 and 16 bits give uncompressed 44.1 kHz mono. The default length is 1
    // s.
    sf::DefineSound s;
    s.id = id;
    s.format = 3;
    s.rate = 3;
    s.is16Bit = true;
    s.sampleCount = std::uint32_t(frames);
    s.data = pcmBytes(std::vector<std::int16_t>(frames, value), true);
    return s;
}

// Uncompressed 16-bit 44.1 kHz for both playback and stream. sampleCount is the per-frame block
// size.
sf::SoundStreamHead pcmStreamHead() {
    sf::SoundStreamHead h;
    h.version = 2;
    h.playbackRate = h.streamRate = 3;
    h.playback16Bit = h.stream16Bit = true;
    h.compression = 3;
    h.sampleCount = kSpf;
    return h;
}

// Frames 1..kBlocks carry a block of kSpf samples of value frame * 100; two silent frames follow.
// Frames 2 to 12 trace their number.
void addMarkerStream(fixtures::Timeline &t) {
    t.add(pcmStreamHead());
    // Frame f runs from 1 to 12. Blocks fill frames 1..10 with values 100..1000, and frames 11 and
    // 12 stay silent. Frame 1 traces nothing, so each trace marks a frame the timeline actually
    // entered.
    for (int f = 1; f <= kBlocks + 2; ++f) {
        if (f <= kBlocks)
            t.add(
                sf::SoundStreamBlock{pcmBytes(std::vector<std::int16_t>(kSpf, std::int16_t(f * 100)), true)});
        if (f > 1)
            t.doAction(Avm1Assembler().trace("f" + std::to_string(f)).bytes());
        t.showFrame();
    }
}

// The engine playing into a mixer that the test pulls.
struct Engine {
    // Pull output plays nothing by itself: sound advances only as far as a test calls render. The
    // log lines are discarded.
    ss::SoundPlayer mixer{ss::SoundPlayer::Output::Pull, [](const std::string &) {}};
    // Members are built in declaration order and destroyed in reverse. The mixer must exist before
    // the bridge that refers to it, and the player, which is given the bridge as its sink, is
    // destroyed first. Keep this order.
    moviehost::SoundBridge bridge{mixer};
    sd::Player player;
    std::vector<std::string> traces;

    explicit Engine(const fixtures::MovieBuilder &movie) {
        // The sink and trace handler are set before load, so anything load starts reaches the
        // mixer and the trace list.
        player.setSoundSink(&bridge);
        player.setTraceHandler([this](const std::string &line) { traces.push_back(line); });
        std::string error;
        const auto bytes = movie.bytes();
        if (!player.load(bytes, error))
            throw std::runtime_error(error);
    }
    // render(1) yields one interleaved stereo frame, and index 0 is its left sample.
    int left() { return mixer.render(1)[0]; }
    std::vector<int> leftSamples(std::size_t n) {
        std::vector<int> out;
        const auto mix = mixer.render(n);
        // The mix is interleaved left, right, so the even indices hold the left channel.
        for (std::size_t i = 0; i < mix.size(); i += 2)
            out.push_back(mix[i]);
        return out;
    }
    // Property 4 of the root ("") is its current frame, 1-based.
    int frame() { return std::stoi(*player.getProperty("", 4)); }
    // This returns the traces gathered so far and empties the list for the next step.
    std::vector<std::string> takeTraces() { return std::exchange(traces, {}); }
};

std::vector<int> constant(int value, std::size_t n) {
    return std::vector<int>(n, value);
}

} // namespace

// The three sounds hold 1000, 100 and 10, so every sum in the mix names the sounds playing. For
// example, 1010 is sounds 1 and 3 together.
TEST(EngineSoundTest, StartSoundPlaysWithItsFrame) {
    fixtures::MovieBuilder movie;
    for (const std::int16_t value : {1000, 100, 10})
        movie.define(constantSound(movie.nextId(), value)); // ids 1, 2, 3
    fixtures::SpriteBuilder sprite;
    sprite.add(sf::StartSound{3, {}}).showFrame();
    // The sprite takes id 4 after the three sounds, and its only frame starts sound 3.
    ASSERT_EQ(movie.sprite(sprite), 4);
    sf::SoundInfo stop;
    stop.syncStop = true;
    sf::SoundInfo noMultiple;
    noMultiple.syncNoMultiple = true;
    sf::SoundInfo twice;
    twice.loopCount = 2;
    twice.outPoint = 4;
    // Frame 1 stops the root, so only the gotos in the steps move the timeline.
    movie.add(sf::StartSound{1, {}}).doAction(Avm1Assembler().op(Op::Stop).bytes()).showFrame(); // 1
    movie.add(sf::StartSound{2, {}}).showFrame();                                                // 2
    movie.add(sf::StartSound{3, {}}).showFrame();                                                // 3
    movie.add(sf::StartSound{1, stop}).add(sf::StartSound{3, noMultiple}).showFrame();           // 4
    movie.place(1, 4, {}, "voice").showFrame();                                                  // 5
    movie.remove(1).showFrame();                                                                 // 6
    movie.doAction(Avm1Assembler().op(Op::StopSounds).bytes()).showFrame();                      // 7
    movie.add(sf::StartSound{1, twice}).showFrame();                                             // 8
    Engine e(movie);

    struct Step {
        const char *what;
        int gotoFrame; // 0-based, as the control sends it
        std::vector<int> heard;
    };
    // Tracing the steps: the goto to frame 3 skips sound 2 and adds sound 3 to the still-playing
    // sound 1, giving 1010. Frame 4 stops sound 1 and does not start sound 3 again, giving 10. The
    // sprite on frame 5 starts a second sound 3, giving 20. The loop step plays 4 samples twice,
    // then silence.
    const Step steps[] = {
        {"frame 1 starts with the movie", -1, constant(1000, 3)},
        {"a goto plays the target frame's sound, not those of the frames it skips", 2, constant(1010, 3)},
        {"SyncStop stops the sound, SyncNoMultiple starts nothing while it plays", 3, constant(10, 3)},
        {"StartSound in a sprite placed on the frame", 4, constant(20, 3)},
        {"the removed sprite's event sound plays on", 5, constant(20, 3)},
        {"StopSounds stops them all", 6, constant(0, 3)},
        {"out point and loops", 7, {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 0, 0}},
        {"backward goto to frame 1 starts its sound again", 0, constant(1000, 3)},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.gotoFrame >= 0)
            e.player.gotoFrame("", s.gotoFrame);
        // Each step renders only the samples it checks, so the 1-second sounds are still playing
        // at the next step.
        EXPECT_EQ(e.leftSamples(s.heard.size()), s.heard);
    }
}

TEST(EngineSoundTest, TimelineFollowsItsStreamAcrossGotos) {
    fixtures::MovieBuilder movie;
    addMarkerStream(movie);
    Engine e(movie);
    // playing is a gotoAndPlay to a 1-based frame, with runQueue running the target frame's
    // actions so its trace shows up. stopped is the control's 0-based goto, which leaves the
    // timeline stopped.
    const auto playing = [&](int frame) {
        e.player.root()->gotoFrame(*e.player.vm(), frame, true);
        e.player.runQueue();
    };
    const auto stopped = [&](int frame0) { e.player.gotoFrame("", frame0); };

    struct Step {
        const char *what;
        std::function<void()> act;
        int frame;
        std::vector<std::string> traces;
        std::vector<int> heard; // the next samples
    };
    // Sample arithmetic for these steps: the first step hears 100 samples of the 441 in frame 1's
    // block, so the advance stays on frame 1 and 341 remain. The next step has heard 441 + 500 =
    // 941 samples. That is past frame 2's block (441..881) and 59 into frame 3's, so the advance
    // lands on frame 3 and the next 100 samples are 300.
    const Step steps[] = {
        {"frame 1's block plays from the start", [] {}, 1, {}, constant(100, 100)},
        {"the sound holds the timeline on its frame", [&] { e.player.advance(); }, 1, {}, constant(100, 341)},
        {"the timeline plays through the frames the sound passed",
         [&] {
             e.leftSamples(500);
             e.player.advance();
         },
         3,
         {"f2", "f3"},
         constant(300, 100)},
        {"gotoAndStop stops the stream", [&] { stopped(6); }, 7, {"f7"}, constant(0, 100)},
        {"a stopped timeline stays silent", [&] { e.player.advance(); }, 7, {}, constant(0, 100)},
        {"gotoAndPlay resumes at the target frame's block",
         [&] { playing(5); },
         5,
         {"f5"},
         constant(500, 441)},
        {"and the timeline goes on with the sound",
         [&] { e.player.advance(); },
         6,
         {"f6"},
         constant(600, 100)},
        {"stop() stops the stream", [&] { e.player.root()->stop(); }, 6, {}, constant(0, 100)},
        {"play() starts at the next frame's block",
         [&] { e.player.root()->play(), e.player.advance(); },
         7,
         {"f7"},
         constant(700, 100)},
        {"past the last block the frame clock leads again",
         [&] {
             // Block 10 is heard through, then two advances reach the silent frames 11 and 12,
             // which move with the frame clock.
             playing(10);
             e.leftSamples(kSpf);
             e.player.advance();
             e.player.advance();
         },
         12,
         {"f10", "f11", "f12"},
         constant(0, 10)},
        {"wrapping to frame 1 restarts the stream", [&] { e.player.advance(); }, 1, {}, constant(100, 10)},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(e.frame(), s.frame);
        EXPECT_EQ(e.takeTraces(), s.traces);
        EXPECT_EQ(e.leftSamples(s.heard.size()), s.heard);
    }
}

// Root frame 1 places the clip with the marker stream and stops the root; root frame 2 removes the
// clip.
TEST(EngineSoundTest, SpriteStreamsPlayWithTheirClipAndStopWhenItGoes) {
    fixtures::MovieBuilder movie;
    fixtures::SpriteBuilder voice;
    addMarkerStream(voice);
    const std::uint16_t id = movie.sprite(voice);
    movie.place(1, id, {}, "voice").doAction(Avm1Assembler().op(Op::Stop).bytes()).showFrame();
    movie.remove(1).showFrame();
    Engine e(movie);
    // After frame 1's 441 samples, the next 10 already come from the block of the clip's frame 2
    // (200), before any advance.
    EXPECT_EQ(e.leftSamples(kSpf + 10), [] {
        auto v = constant(100, kSpf);
        v.insert(v.end(), 10, 200);
        return v;
    }());
    e.player.advance(); // the root is stopped; the sprite follows its sound
    EXPECT_EQ(e.player.getProperty("voice", 4), "2");
    // The control's goto is 0-based, so 1 means root frame 2.
    e.player.gotoFrame("", 1); // the frame that removes the clip
    EXPECT_EQ(e.leftSamples(10), constant(0, 10));
    // idle confirms that no stream is left behind in the mixer after removal, beyond the silence
    // just heard.
    EXPECT_TRUE(e.mixer.idle());
}

// Both sounds are a half-second, half-scale 440 Hz tone at 22050 Hz. The MP3 sample count is
// summed from its frames, and its data gets the two-byte seek prefix of 0.
TEST(EngineSoundTest, AdpcmAndMp3EventSoundsDecodeThroughTheEngine) {
    const auto source = tone(22050, 22050 / 2, 1, 440, 0.5);
    const Adpcm adpcm = encodeAdpcm(source, 1, 4);
    sf::DefineSound a;
    a.format = 1;
    a.rate = 2;
    a.is16Bit = true;
    a.sampleCount = std::uint32_t(source.size());
    a.data = adpcm.bytes;
    sf::DefineSound m;
    m.format = 2;
    m.rate = 2;
    m.is16Bit = true;
    const auto mp3 = testData("tone22k_mono.mp3");
    for (const auto &f : mp3Frames(mp3))
        m.sampleCount += std::uint32_t(f.samples);
    m.data = {0, 0};
    m.data.insert(m.data.end(), mp3.begin(), mp3.end());

    for (const auto &[what, sound] : {std::pair{"ADPCM", a}, std::pair{"MP3", m}}) {
        SCOPED_TRACE(what);
        fixtures::MovieBuilder movie;
        auto s = sound;
        s.id = movie.nextId();
        movie.define(s);
        movie.add(sf::StartSound{s.id, {}}).showFrame();
        Engine e(movie);
        const auto mix = e.mixer.render(22050);
        // The mixer outputs 44.1 kHz stereo, so frequency is measured at 44100 even for the 22050
        // Hz sounds. Level is checked on channel 1, the right channel, so the mono sound must
        // reach both sides.
        EXPECT_NEAR(frequency(mix, 2, 0, 44100, 2048, 16000), 440, 4.4);
        EXPECT_NEAR(rms(mix, 2, 1, 2048, 16000), 0.5 / M_SQRT2, 0.5 / M_SQRT2 * 0.08);
    }
}

// Each step checks, after SetMovie, whether the control's engine plays sound.
TEST(EngineSoundTest, TheControlStopsEverySoundWhenItsMovieGoes) {
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const fixtures::MovieBuilder &movie) {
        const auto bytes = movie.bytes(true);
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return f.fileName();
    };
    fixtures::MovieBuilder loud;
    loud.define(constantSound(loud.nextId(), 1000, 44100 * 5));
    // The 5-second event sound starts on frame 1, together with the marker stream's first block.
    loud.add(sf::StartSound{1, {}});
    addMarkerStream(loud);
    fixtures::MovieBuilder quiet;
    // The quiet movie has one empty frame.
    quiet.showFrame();
    const QString loudPath = write("loud.swf", loud), quietPath = write("quiet.swf", quiet);

    struct Step {
        const char *what;
        QString movie;
        bool playing;
    };
    const Step steps[] = {
        {"a movie with sound", loudPath, true},
        {"\"#0#0\" unloads", "#0#0", false},
        {"loaded again", loudPath, true},
        {"another movie", quietPath, false},
        {"and the first once more", loudPath, true},
    };
    auto control = std::make_unique<TShockwaveFlash>();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        control->SetMovie(s.movie);
        EXPECT_EQ(control->engine().soundPlaying(), s.playing);
    }
    // Destroying the control while the loud movie still sounds passes if nothing crashes.
    control.reset(); // closing while sound plays
}

namespace {

// obj.method(args) in script; the result traced or dropped.
Avm1Assembler &callOn(Avm1Assembler &a, const std::string &obj, const std::string &method,
                      const std::vector<double> &args, bool traceResult = false) {
    // AVM1 CallMethod pops the method name, the object, the argument count and then the arguments.
    // Pushing them in reverse makes the first argument the first popped.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.push(*it);
    a.pushInt(std::int32_t(args.size())).push(obj).op(Op::GetVariable).push(method).op(Op::CallMethod);
    // The result is either traced or popped, so the stack stays balanced.
    return a.op(traceResult ? Op::Trace : Op::Pop);
}

Avm1Assembler &traceMember(Avm1Assembler &a, const std::string &obj, const std::string &member) {
    return a.push(obj).op(Op::GetVariable).push(member).op(Op::GetMember).op(Op::Trace);
}

} // namespace

TEST(EngineSoundTest, SoundObjectsPlayTheMoviesSounds) {
    fixtures::MovieBuilder movie;
    // beep, at 1000, lasts 100 ms. other, at 100, lasts 1 s. Both are exported under the names
    // that attachSound and stop(linkage) use.
    const std::uint16_t beep = movie.nextId();
    movie.define(constantSound(beep, 1000, 4410)); // 100 ms
    const std::uint16_t other = movie.nextId();
    movie.define(constantSound(other, 100, 44100));
    movie.add(sf::ExportAssets{{{beep, "Beep"}, {other, "other"}}});

    Avm1Assembler setup;
    // s is made with no argument, that is, it is not tied to a clip.
    setup.push("s").pushInt(0).push("Sound").op(Op::NewObject).op(Op::SetVariable);
    setup.push("Beep")
        .pushInt(1)
        .push("s")
        .op(Op::GetVariable)
        .push("attachSound")
        .op(Op::CallMethod)
        .op(Op::Pop);
    setup.push("s").op(Op::GetVariable).push("onSoundComplete");
    // The function is stored as s.onSoundComplete and traces "complete".
    setup.beginFunction("", {}).trace("complete").endFunction().op(Op::SetMember);
    traceMember(setup, "s", "duration");
    callOn(setup, "s", "setVolume", {50});
    callOn(setup, "s", "getVolume", {}, true);
    callOn(setup, "s", "start", {});
    setup.op(Op::Stop);
    movie.doAction(setup.bytes()).showFrame(); // 1

    Avm1Assembler pan;
    callOn(pan, "s", "setPan", {-100});
    callOn(pan, "s", "getPan", {}, true);
    movie.doAction(pan.bytes()).showFrame(); // 2

    Avm1Assembler transform;
    // Only ll and lr are set. The traces expect 0 for rr and rl.
    transform.push("ll").push(0.0).push("lr").push(100.0).pushInt(2).op(Op::InitObject);
    transform.pushInt(1).push("s").op(Op::GetVariable).push("setTransform").op(Op::CallMethod).op(Op::Pop);
    for (const char *field : {"ll", "lr", "rr", "rl"})
        transform.pushInt(0)
            .push("s")
            .op(Op::GetVariable)
            .push("getTransform")
            .op(Op::CallMethod)
            .push(field)
            .op(Op::GetMember)
            .op(Op::Trace);
    movie.doAction(transform.bytes()).showFrame(); // 3

    Avm1Assembler position;
    traceMember(position, "s", "position");
    callOn(position, "s", "stop", {});
    traceMember(position, "s", "position");
    movie.doAction(position.bytes()).showFrame(); // 4

    Avm1Assembler clipSound; // settings of the root's own sounds, and stop(linkage)
    callOn(clipSound, "s", "setPan", {0});
    // r is new Sound(this), a Sound object for the root clip.
    clipSound.push("r")
        .push("this")
        .op(Op::GetVariable)
        .pushInt(1)
        .push("Sound")
        .op(Op::NewObject)
        .op(Op::SetVariable);
    callOn(clipSound, "r", "setVolume", {0});
    callOn(clipSound, "s", "start", {0.05});
    movie.doAction(clipSound.bytes()).add(sf::StartSound{other, {}}).showFrame(); // 5

    Avm1Assembler stopOne;
    callOn(stopOne, "r", "setVolume", {100});
    stopOne.push("Beep").pushInt(1).push("s").op(Op::GetVariable).push("stop").op(Op::CallMethod).op(Op::Pop);
    movie.doAction(stopOne.bytes()).showFrame(); // 6
    Engine e(movie);

    struct Step {
        const char *what;
        int gotoFrame;
        std::size_t renderFirst; // frames mixed before the check
        std::vector<std::string> traces;
        int left, right; // the next output sample
    };
    // Tracing the steps: volume 50 halves 1000 to 500. Pan -100 silences the right channel. The
    // transform feeds the left channel entirely from the right input and leaves the right channel
    // silent. About 2207 samples, roughly 50 ms, have been heard when position is traced. The
    // root's volume 0 mutes other while beep plays. In the last step, other is heard at 50, half
    // its 100, under the volume 50 set through s.
    const Step steps[] = {
        {"attachSound, duration, setVolume and start", -1, 0, {"100", "50"}, 500, 500},
        {"setPan", 1, 0, {"-100"}, 500, 0},
        {"setTransform and getTransform", 2, 0, {"0", "100", "0", "0"}, 500, 0},
        {"position, and where stop() left it", 3, 2204, {"50", "50"}, 0, 0},
        {"a clip's Sound controls that clip's sounds; start(offset)", 4, 0, {}, 500, 500},
        {"stop(linkage) stops that sound only", 5, 0, {}, 50, 50},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // renderFirst lets sound play on before the goto, so position has advanced.
        e.mixer.render(s.renderFirst);
        if (s.gotoFrame >= 0)
            e.player.gotoFrame("", s.gotoFrame);
        EXPECT_EQ(e.takeTraces(), s.traces);
        const auto sample = e.mixer.render(1);
        EXPECT_EQ(sample[0], s.left);
        EXPECT_EQ(sample[1], s.right);
    }

    // onSoundComplete once the sound played to its end.
    e.player.gotoFrame("", 4);
    e.takeTraces();
    e.mixer.render(4410);
    e.player.advance();
    EXPECT_EQ(e.takeTraces(), std::vector<std::string>{"complete"});
}

TEST(EngineSoundTest, LessonPageNarrationStreamsWithThePage) {
    QTemporaryDir dir;
    const auto mp3 = testData("tone22k_mono.mp3"); // 440 Hz at half scale, 1 s
    {
        QFile f(dir.filePath("voice.mp3"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(mp3.data()), qint64(mp3.size()));
        QFile bad(dir.filePath("notes.mp3"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("no audio in here");
    }
    const std::string head = "@lesson 9\n@title 第一讲 测试\n";
    const auto compile = [&](const std::string &source) {
        lessonc::Lesson lesson = lessonc::parseLesson(head + source, "t.lesson");
        lesson.dir = dir.path().toStdString();
        return lessonc::compileLesson(lesson);
    };
    const auto errorOf = [&](const std::string &source) -> std::string {
        try {
            compile(source);
        } catch (const lessonc::LessonError &e) {
            return e.what();
        }
        return "no error";
    };
    struct Case {
        const char *source;
        const char *error;
    };
    const Case errors[] = {
        {"@page\n@caption a\n@narration missing.mp3\n",
         "t.lesson:5: narration \"missing.mp3\" not found beside the source"},
        {"@page\n@caption a\n@narration notes.mp3\n",
         "t.lesson:5: the narration \"notes.mp3\" cannot be streamed: it holds no MPEG Layer III audio"},
        {"@page\n@caption a\n@narration voice.mp3\n@narration voice.mp3\n",
         "t.lesson:6: a page has one @narration"},
        {"@narration voice.mp3\n", "t.lesson:3: @narration before the first @page"},
    };
    for (const Case &c : errors)
        EXPECT_EQ(errorOf(c.source), c.error) << c.source;

    // Only the harness is needed here: the compiled lesson replaces this movie through load.
    fixtures::MovieBuilder unused; // the engine harness takes a builder; the lesson is loaded below
    unused.showFrame();
    Engine e(unused);
    const auto lesson = compile("@page\n@caption 有声音\n@narration voice.mp3\n@page\n@caption 安静\n");
    std::string error;
    ASSERT_TRUE(e.player.load(lesson.swf, error)) << error;
    EXPECT_TRUE(e.mixer.idle()); // the cover is silent
    // The target "koj2" is used as given. Page 1 is the one with narration.
    e.player.gotoFrame("koj2", 1);
    // Narration plays at the movie's 12 frames a second, the narration clip following it.
    std::vector<std::int16_t> heard;
    // Six ticks of 44100 / 12 = 3675 frames, 22050 in all (half a second), with an advance after
    // each so the timeline keeps up with the sound.
    for (int tick = 0; tick < 6; ++tick) {
        const auto part = e.mixer.render(44100 / 12);
        heard.insert(heard.end(), part.begin(), part.end());
        e.player.advance();
    }
    // heard is interleaved stereo, so channel 0 is left. The first 4096 frames are skipped.
    EXPECT_NEAR(frequency(heard, 2, 0, 44100, 4096), 440, 4.4);
    EXPECT_NEAR(rms(heard, 2, 0, 4096), 0.5 / M_SQRT2, 0.5 / M_SQRT2 * 0.08);
    EXPECT_FALSE(e.mixer.idle());
    e.player.gotoFrame("koj2", 2); // turning the page stops the narration
    EXPECT_TRUE(e.mixer.idle());
    // After the page turn, 100 ms of mix must hold no loud frame.
    EXPECT_EQ(loudFrames(e.mixer.render(4410), 0), 0u);
}
