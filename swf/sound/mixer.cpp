/*
 * Mixes event sounds, Sound-object sounds and one streaming sound per timeline into 44.1 kHz
 * stereo 16-bit output. Event and Sound-object sounds become Voices over shared decoded PCM, kept
 * in a cache with a byte budget. Streams are decoded chunk by chunk into a sliding buffer as
 * render() needs them. Both are resampled with 32.32 fixed-point positions and linear
 * interpolation, and each passes through its owner's gain matrix combined with the kNoTimeline
 * one. render() works kChunk frames at a time, records voices that played out for takeFinished(),
 * and ends streams once heard to their last block.
 */
#include "swf/sound/mixer.h"

#include "swf/sound/decode.h"

#include <algorithm>
#include <cmath>

namespace swf::sound {

namespace {

constexpr std::size_t kChunk = 1024; // output frames mixed at a time

// Source frames advanced per output frame, in 32.32 fixed point. For example, a 22050 Hz sound
// gives 0.5 * 2^32 = 2147483648, one source frame per two output frames.
std::uint64_t stepFor(double rate) {
    return std::uint64_t(std::llround(rate / Mixer::kRate * 4294967296.0));
}

// Envelope levels (0..1) at position t (44.1 kHz samples), linear between points.
std::pair<float, float> envelopeAt(const std::vector<format::SoundEnvelopePoint> &points, std::uint64_t t) {
    // Before the first point the first levels hold, and after the last point the last levels hold.
    // The search stops at the first point past t, so the points are read as ascending in pos44. A
    // level of 16384 halves the sample.
    if (t <= points.front().pos44)
        return {points.front().leftLevel / 32768.f, points.front().rightLevel / 32768.f};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto &a = points[i - 1];
        const auto &b = points[i];
        // t lies between a and b. For example, a at 0 with level 0 and b at 1000 with level 32768
        // give 0.25 at t = 250.
        if (t < b.pos44) {
            const float f = float(t - a.pos44) / float(b.pos44 - a.pos44);
            return {(a.leftLevel + (b.leftLevel - a.leftLevel) * f) / 32768.f,
                    (a.rightLevel + (b.rightLevel - a.rightLevel) * f) / 32768.f};
        }
    }
    return {points.back().leftLevel / 32768.f, points.back().rightLevel / 32768.f};
}

} // namespace

// One playing instance. pos runs from begin to end in source frames and wraps to begin for each
// play left. done marks the voice for reporting and removal at the end of the render chunk.
struct Mixer::Voice {
    InstanceId id = 0;
    TimelineId owner = kNoTimeline;
    std::uint16_t soundId = 0;
    bool soundObject = false; // started by a `Sound` object
    std::shared_ptr<const Pcm> pcm;
    std::uint64_t step = 0;
    std::uint64_t pos = 0;          // 32.32, in frames of pcm
    std::size_t begin = 0, end = 0; // the part that plays (and loops), frames of pcm
    int loopsLeft = 1;              // plays left, the current one included
    std::vector<format::SoundEnvelopePoint> envelope;
    std::uint64_t envelopeAt = 0; // envelope position of the next output frame
    bool done = false;
};

// The streaming sound of one timeline. The decoder appends to buffer, whose first frame has number
// bufferBase; pos reads from it, and schedule maps nominal stream frames to timeline frames for
// the sync.
struct Mixer::Stream {
    TimelineId timeline = kNoTimeline;
    std::shared_ptr<const StreamSound> sound;
    std::unique_ptr<StreamDecoder> decoder;
    // startFrame is where playback began, lastEntered the last frame the timeline reported, and
    // endFrame what runEnd gives for startFrame.
    int startFrame = 1, lastEntered = 1, endFrame = 1;
    std::uint64_t startClock = 0; // output frame at which the stream's first sample is mixed
    double rate = 44100;
    int channels = 1;
    std::uint64_t step = 0;
    std::vector<std::int16_t> buffer; // decoded frames from bufferBase on
    std::uint64_t bufferBase = 0;
    std::uint64_t pos = 0; // 32.32, in stream frames
    // Decoded blocks: (frame, first stream frame by the blocks' own counts).
    std::vector<std::pair<int, std::uint64_t>> schedule;
    // Sum of the nominal frame counts of the chunks decoded so far. frameAt reports the stream
    // over once the heard position reaches it and decoding has finished.
    std::uint64_t nominalEnd = 0;
    bool decodedAll = false;
    bool audioDone = false;
    bool noted = false;

    // One past the last buffered frame; buffer holds `channels` samples per frame.
    std::uint64_t bufferEnd() const { return bufferBase + buffer.size() / std::size_t(channels); }
};

Mixer::Mixer(LogFunction log) : m_log(std::move(log)) {}
Mixer::~Mixer() = default;

void Mixer::log(const std::string &line) const {
    if (m_log)
        m_log(line);
}

// A cached entry is reused only when it was decoded from the same data pointer, size and format. A
// soundId with other data is decoded anew, and the stale entry is dropped.
std::shared_ptr<const Pcm> Mixer::decoded(std::uint16_t soundId, const format::DefineSound &sound) {
    auto bytesOf = [](const CacheEntry &e) {
        return e.pcm ? e.pcm->samples.size() * sizeof(std::int16_t) : 0;
    };
    if (auto it = m_cache.find(soundId); it != m_cache.end()) {
        const CacheEntry &entry = it->second;
        if (entry.pcm && entry.data == sound.data.data() && entry.size == sound.data.size() &&
            entry.format == sound.format)
            return entry.pcm;
        m_cachedBytes -= bytesOf(entry);
        m_cache.erase(it);
        m_cacheOrder.remove(soundId);
    }
    DecodeResult result = decodeSound(sound);
    if (!result.note.empty())
        log("sound " + std::to_string(soundId) + ": " + result.note);
    CacheEntry entry{sound.data.data(), sound.data.size(), sound.format,
                     std::make_shared<const Pcm>(std::move(result.pcm))};
    const std::size_t bytes = bytesOf(entry);
    // Evicts the oldest entries first until the new sound fits. It skips entries whose PCM a voice
    // still shares, because the cache's own reference counts as one.
    for (auto order = m_cacheOrder.begin();
         m_cachedBytes + bytes > m_cacheLimit && order != m_cacheOrder.end();) {
        auto it = m_cache.find(*order);
        if (it->second.pcm.use_count() > 1) { // still playing
            ++order;
            continue;
        }
        m_cachedBytes -= bytesOf(it->second);
        m_cache.erase(it);
        order = m_cacheOrder.erase(order);
    }
    // When the sound still does not fit, it plays from its own shared pointer and is freed once no
    // voice holds it.
    if (m_cachedBytes + bytes > m_cacheLimit)
        return entry.pcm; // played, not kept
    m_cachedBytes += bytes;
    m_cacheOrder.push_back(soundId);
    return m_cache.emplace(soundId, std::move(entry)).first->second.pcm;
}

InstanceId Mixer::addVoice(std::unique_ptr<Voice> voice) {
    // An empty or reversed in..out range plays nothing: mixVoice finds pos at end on its first
    // frame and ends the voice after one play.
    if (voice->end <= voice->begin) {
        voice->end = voice->begin;
        voice->loopsLeft = 1;
    }
    voice->step = stepFor(voice->pcm->rate);
    voice->pos = std::uint64_t(voice->begin) << 32;
    voice->id = m_nextInstance++;
    // At kMaxVoices the oldest voice is dropped without a finished report.
    if (m_voices.size() >= kMaxVoices)
        m_voices.erase(m_voices.begin());
    m_voices.push_back(std::move(voice));
    return m_voices.back()->id;
}

InstanceId Mixer::startEventSound(std::uint16_t soundId, const format::DefineSound &sound,
                                  const format::SoundInfo &info, TimelineId owner) {
    // SyncStop removes the voices at once; they are not reported as finished.
    if (info.syncStop) {
        std::erase_if(m_voices, [&](const auto &v) { return v->soundId == soundId; });
        return 0;
    }
    if (info.syncNoMultiple && soundPlaying(soundId))
        return 0;
    auto voice = std::make_unique<Voice>();
    voice->owner = owner;
    voice->soundId = soundId;
    voice->pcm = decoded(soundId, sound);
    // In and out points count 44.1 kHz samples and are scaled to the sound's frames. For example,
    // at 11025 Hz an in point of 44100 starts at frame 11025.
    const double perSample = voice->pcm->rate / kRate; // frames of the sound per 44.1 kHz sample
    const std::size_t frames = voice->pcm->frames();
    voice->begin = info.inPoint ? std::min(frames, std::size_t(*info.inPoint * perSample)) : 0;
    voice->end = info.outPoint ? std::min(frames, std::size_t(*info.outPoint * perSample)) : frames;
    // A LoopCount of 0, or none given, plays once.
    voice->loopsLeft = std::max(1, int(info.loopCount.value_or(1)));
    if (info.envelope && !info.envelope->empty()) {
        voice->envelope = *info.envelope;
        // The envelope clock starts at the in point, so envelope positions are measured from the
        // sound's start, not from the in point.
        voice->envelopeAt = info.inPoint.value_or(0);
    }
    return addVoice(std::move(voice));
}

InstanceId Mixer::startSound(TimelineId owner, std::uint16_t soundId, const format::DefineSound &sound,
                             double secondOffset, int loops) {
    auto voice = std::make_unique<Voice>();
    voice->owner = owner;
    voice->soundId = soundId;
    voice->soundObject = true;
    voice->pcm = decoded(soundId, sound);
    const std::size_t frames = voice->pcm->frames();
    // A negative offset starts at 0, and a non-finite one is ignored. The offset is in seconds at
    // the sound's own rate and capped at its length, so an offset past the end plays nothing.
    const double offset = std::isfinite(secondOffset) ? std::max(0.0, secondOffset) * voice->pcm->rate : 0;
    voice->begin = std::size_t(std::min(offset, double(frames)));
    voice->end = frames;
    voice->loopsLeft = std::max(1, loops);
    return addVoice(std::move(voice));
}

void Mixer::stopSounds(TimelineId owner, std::optional<std::uint16_t> soundId) {
    // kNoTimeline as owner matches every owner; stopped voices are not reported as finished.
    std::erase_if(m_voices, [&](const auto &v) {
        return (owner == kNoTimeline || v->owner == owner) && (!soundId || v->soundId == *soundId);
    });
}

bool Mixer::soundPlaying(std::uint16_t soundId) const {
    return std::any_of(m_voices.begin(), m_voices.end(),
                       [&](const auto &v) { return v->soundId == soundId && !v->done; });
}

bool Mixer::instancePlaying(InstanceId instance) const {
    return std::any_of(m_voices.begin(), m_voices.end(),
                       [&](const auto &v) { return v->id == instance && !v->done; });
}

std::optional<double> Mixer::positionMs(InstanceId instance) const {
    for (const auto &v : m_voices)
        if (v->id == instance && !v->done)
            return double(v->pos >> 32) * 1000.0 / v->pcm->rate;
    return std::nullopt;
}

double Mixer::durationMs(const format::DefineSound &sound) {
    // Uses the declared sample count, so a sound that declares 0 gives 0.
    return sound.sampleCount * 1000.0 / sampleRate(sound.rate);
}

std::vector<FinishedSound> Mixer::takeFinished() {
    return std::exchange(m_finished, {});
}

void Mixer::setVolume(TimelineId owner, double percent) {
    // A non-finite volume becomes 0 (silent); others are clamped to 0..1000 percent.
    m_controls[owner].volume = std::isfinite(percent) ? std::clamp(percent, 0.0, 1000.0) : 0;
}

double Mixer::volume(TimelineId owner) const {
    const auto it = m_controls.find(owner);
    return it == m_controls.end() ? 100 : it->second.volume;
}

void Mixer::setPan(TimelineId owner, double pan) {
    // Pan lowers only the far side: pan 40 sets left-to-left to 60 and keeps right at 100, while
    // pan -40 sets right-to-right to 60. Any earlier transform is replaced.
    pan = std::isfinite(pan) ? std::clamp(pan, -100.0, 100.0) : 0;
    SoundTransform &t = m_controls[owner].transform;
    t = SoundTransform{};
    if (pan > 0)
        t.ll = 100 - pan;
    else
        t.rr = 100 + pan;
}

double Mixer::pan(TimelineId owner) const {
    const SoundTransform t = transform(owner);
    // From the layout setPan writes, pan 40 reads back as 100 - 60 = 40 and pan -40 as 60 - 100 =
    // -40.
    return t.rr - t.ll;
}

void Mixer::setTransform(TimelineId owner, const SoundTransform &transform) {
    m_controls[owner].transform = transform;
}

SoundTransform Mixer::transform(TimelineId owner) const {
    const auto it = m_controls.find(owner);
    return it == m_controls.end() ? SoundTransform{} : it->second.transform;
}

Mixer::Gain Mixer::gain(TimelineId owner) const {
    const auto matrix = [&](TimelineId o) {
        Gain g;
        const auto it = m_controls.find(o);
        if (it == m_controls.end())
            return g;
        // Percent volume times percent transform becomes a factor. For example, volume 50 and ll
        // 100 give 100 * 0.005 = 0.5.
        const float v = float(it->second.volume / 100 / 100);
        const SoundTransform &t = it->second.transform;
        return Gain{float(t.ll) * v, float(t.lr) * v, float(t.rl) * v, float(t.rr) * v};
    };
    const Gain global = matrix(kNoTimeline);
    if (owner == kNoTimeline)
        return global;
    const Gain m = matrix(owner);
    // The matrix product is global times owner, so the owner's matrix acts on the input first and
    // the global one on top of it.
    return Gain{global.ll * m.ll + global.lr * m.rl, global.ll * m.lr + global.lr * m.rr,
                global.rl * m.ll + global.rr * m.rl, global.rl * m.lr + global.rr * m.rr};
}

void Mixer::streamEnterFrame(TimelineId timeline, const std::shared_ptr<const StreamSound> &stream,
                             int frame) {
    const auto it = m_streams.find(timeline);
    if (it != m_streams.end()) {
        Stream &s = *it->second;
        // Frames past the run without a block of their own let the last block play out.
        if (s.sound == stream && frame >= s.lastEntered &&
            (frame <= s.endFrame + 1 || !stream->blockAt(frame))) {
            s.lastEntered = frame;
            return;
        }
        m_streams.erase(it);
    }
    // A stream only starts at a frame with a block; until then the timeline has no stream.
    if (!stream || !stream->blockAt(frame))
        return;
    auto s = std::make_unique<Stream>();
    s->timeline = timeline;
    s->sound = stream;
    s->decoder = std::make_unique<StreamDecoder>(stream, frame);
    s->startFrame = s->lastEntered = frame;
    s->endFrame = stream->runEnd(frame);
    // startClock ties the stream's first sample to the current mix position, which frameAt
    // measures from.
    s->startClock = m_rendered;
    s->channels = s->decoder->channels();
    s->rate = s->decoder->rate();
    s->step = stepFor(s->rate);
    // Decoding the first chunk at once lets fillStream take the decoder's real rate and channels
    // before any mixing.
    fillStream(*s, 1);
    m_streams[timeline] = std::move(s);
}

void Mixer::stopStream(TimelineId timeline) {
    m_streams.erase(timeline);
}

std::optional<int> Mixer::frameAt(const Stream &s, std::uint64_t clock) const {
    if (clock <= s.startClock || s.schedule.empty())
        return s.startFrame;
    // Heard output frames since the start are converted to stream frames. For example, 44100 heard
    // frames of a 22050 Hz stream give 22050, and the last schedule entry starting at or before
    // that names the frame.
    const auto at = std::uint64_t(double(clock - s.startClock) * s.rate / kRate);
    // Past the nominal end with nothing left to decode, no frame is being heard, which marks the
    // stream as over.
    if (at >= s.nominalEnd && s.decodedAll)
        return std::nullopt;
    const auto it = std::upper_bound(s.schedule.begin(), s.schedule.end(), at,
                                     [](std::uint64_t v, const auto &e) { return v < e.second; });
    return it == s.schedule.begin() ? s.startFrame : std::prev(it)->first;
}

std::optional<int> Mixer::streamSyncFrame(TimelineId timeline) const {
    const auto it = m_streams.find(timeline);
    if (it == m_streams.end())
        return std::nullopt;
    return frameAt(*it->second, heardFrames());
}

void Mixer::timelineRemoved(TimelineId timeline) {
    if (timeline == kNoTimeline)
        return;
    m_streams.erase(timeline);
    // Sound-object voices go with the clip. Its event voices move to kNoTimeline and so keep only
    // the global gain.
    std::erase_if(m_voices, [&](const auto &v) { return v->owner == timeline && v->soundObject; });
    for (auto &v : m_voices)
        if (v->owner == timeline)
            v->owner = kNoTimeline;
    m_controls.erase(timeline);
}

void Mixer::stopAll() {
    m_voices.clear();
    m_streams.clear();
    afterStopAll();
}

void Mixer::reset() {
    stopAll();
    m_cache.clear();
    m_cacheOrder.clear();
    m_cachedBytes = 0;
    m_controls.clear();
    m_finished.clear();
}

bool Mixer::fillStream(Stream &s, std::uint64_t untilFrame) {
    // Decodes whole chunks until the buffer reaches untilFrame or the decoder has nothing more;
    // the return value says whether it got there.
    while (s.bufferEnd() < untilFrame && !s.decodedAll) {
        // True only before the first chunk, since bufferBase grows only when played frames are
        // dropped.
        const bool empty = s.buffer.empty() && s.bufferBase == 0;
        StreamDecoder::Chunk chunk;
        if (!s.decoder->next(s.buffer, chunk)) {
            s.decodedAll = true;
            break;
        }
        if (empty) {
            // MP3 tells its format with the first decoded frame.
            s.channels = s.decoder->channels();
            s.rate = s.decoder->rate();
            s.step = stepFor(s.rate);
        }
        // Each chunk is placed at the nominal count so far, not the buffered count, so the sync
        // follows the blocks' own counts even when decoded lengths differ.
        s.schedule.emplace_back(chunk.frame, s.nominalEnd);
        s.nominalEnd += chunk.nominalFrames;
        // Only the first decoder note of a stream is logged.
        if (!s.noted && !s.decoder->note().empty()) {
            s.noted = true;
            log("streaming sound: " + s.decoder->note());
        }
    }
    return s.bufferEnd() >= untilFrame;
}

void Mixer::mixVoice(Voice &v, float *acc, std::size_t frames) {
    const Gain g = gain(v.owner);
    const std::int16_t *s = v.pcm->samples.data();
    const std::size_t c = std::size_t(v.pcm->channels);
    for (std::size_t k = 0; k < frames; ++k) {
        std::size_t i = std::size_t(v.pos >> 32);
        // At end the voice either ends, when no plays are left, or wraps, carrying the overshoot
        // into the next loop. For example, begin 100, end 200 and pos 200.5 continue at 100.5. An
        // overshoot past the loop length restarts at begin.
        if (i >= v.end) {
            if (--v.loopsLeft <= 0) {
                v.done = true;
                return;
            }
            v.pos = (std::uint64_t(v.begin) << 32) + (v.pos - (std::uint64_t(v.end) << 32));
            i = std::size_t(v.pos >> 32);
            if (i >= v.end) {
                v.pos = std::uint64_t(v.begin) << 32;
                i = v.begin;
            }
        }
        // Interpolates toward the next frame, using the frame itself at the last one so reads stay
        // below end. Mono goes to both sides.
        const std::size_t j = i + 1 < v.end ? i + 1 : i;
        const float frac = float(v.pos & 0xffffffffu) * (1.f / 4294967296.f);
        float l = s[i * c] + (s[j * c] - s[i * c]) * frac;
        float r = c == 2 ? s[i * c + 1] + (s[j * c + 1] - s[i * c + 1]) * frac : l;
        if (!v.envelope.empty()) {
            // The envelope advances one position per output frame, not per source frame, and runs
            // on across loops.
            const auto [el, er] = envelopeAt(v.envelope, v.envelopeAt++);
            l *= el;
            r *= er;
        }
        acc[2 * k] += g.ll * l + g.lr * r;
        acc[2 * k + 1] += g.rl * l + g.rr * r;
        v.pos += v.step;
    }
}

void Mixer::mixStream(Stream &s, float *acc, std::size_t frames) {
    const Gain g = gain(s.timeline);
    // Fills the buffer past the chunk's last read plus the interpolation frame. For example, pos
    // 10 and 1024 frames at step 0.5 end at frame 522, so the buffer is filled to 524.
    fillStream(s, ((s.pos + frames * s.step) >> 32) + 2);
    const std::size_t c = std::size_t(s.channels);
    for (std::size_t k = 0; k < frames; ++k) {
        const std::uint64_t i = s.pos >> 32;
        const std::uint64_t end = s.bufferEnd();
        if (i >= end) {
            // Running out of buffer ends the stream's audio only when nothing is left to decode;
            // otherwise the rest of this chunk is silent and mixing resumes next time.
            s.audioDone = s.decodedAll;
            break;
        }
        const std::uint64_t j = i + 1 < end ? i + 1 : i;
        const std::int16_t *a = &s.buffer[(i - s.bufferBase) * c];
        const std::int16_t *b = &s.buffer[(j - s.bufferBase) * c];
        const float frac = float(s.pos & 0xffffffffu) * (1.f / 4294967296.f);
        const float l = a[0] + (b[0] - a[0]) * frac;
        const float r = c == 2 ? a[1] + (b[1] - a[1]) * frac : l;
        acc[2 * k] += g.ll * l + g.lr * r;
        acc[2 * k + 1] += g.rl * l + g.rr * r;
        s.pos += s.step;
    }
    // Drop what has been played, keeping the frame the next interpolation starts from.
    const std::uint64_t keepFrom = s.pos >> 32;
    // Played frames are dropped only once more than 8192 have built up, so the buffer front is
    // erased rarely. For example, keepFrom 9000 with base 0 drops 9000 frames and sets base to
    // 9000.
    if (keepFrom > s.bufferBase + 8192) {
        const std::uint64_t drop = std::min(keepFrom, s.bufferEnd()) - s.bufferBase;
        s.buffer.erase(s.buffer.begin(), s.buffer.begin() + std::ptrdiff_t(drop * c));
        s.bufferBase += drop;
    }
}

void Mixer::setOutputVolume(double factor) {
    // A non-finite factor leaves the mix at full volume.
    m_outputVolume = std::isfinite(factor) ? std::clamp(factor, 0.0, 1.0) : 1.0;
}

void Mixer::render(std::span<std::int16_t> out) {
    // Float sums for one chunk of interleaved L, R frames, clamped only when written out.
    float acc[2 * kChunk];
    for (std::size_t done = 0; done < out.size() / 2;) {
        const std::size_t n = std::min(kChunk, out.size() / 2 - done);
        std::fill(acc, acc + 2 * n, 0.f);
        for (auto &v : m_voices)
            mixVoice(*v, acc, n);
        for (auto &[id, s] : m_streams)
            mixStream(*s, acc, n);
        for (std::size_t k = 0; k < 2 * n; ++k)
            out[2 * done + k] = std::int16_t(
                std::lrint(std::clamp(acc[k] * static_cast<float>(m_outputVolume), -32768.f, 32767.f)));
        done += n;
        m_rendered += n;
        // Ended voices are reported in their m_voices order within the chunk and then removed, so
        // each is reported once.
        for (const auto &v : m_voices)
            if (v->done)
                m_finished.push_back({v->id, v->owner, v->soundId});
        std::erase_if(m_voices, [](const auto &v) { return v->done; });
    }
    // A stream is over once its sound is mixed to the end and heard to its last block.
    std::erase_if(m_streams,
                  [&](const auto &e) { return e.second->audioDone && !frameAt(*e.second, heardFrames()); });
}

std::vector<std::int16_t> Mixer::render(std::size_t frames) {
    // Two interleaved samples per frame.
    std::vector<std::int16_t> out(frames * 2);
    render(std::span<std::int16_t>(out));
    return out;
}

} // namespace swf::sound
