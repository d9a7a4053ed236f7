// The mix of a movie's sounds at 44.1 kHz stereo: event sounds (StartSound with SOUNDINFO),
// sounds started by `Sound` objects, and one streaming sound per timeline. No Qt, no device:
// render() produces the next samples of the mix; SoundPlayer sends them to the audio output.
#pragma once

#include "swf/format/records.h"
#include "swf/sound/pcm.h"
#include "swf/sound/stream.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace swf::sound {

// The engine's name for a timeline (a clip or the root); any value but kNoTimeline.
using TimelineId = std::uint64_t;
// Owner of sounds that belong to no timeline, and the global `Sound` object.
inline constexpr TimelineId kNoTimeline = 0;
// One playing instance of a sound; 0 means none started.
using InstanceId = std::uint64_t;

// `Sound.setTransform`: percent of the left and right input in the left and right output
// (ll: left to left, lr: right to left, rr: right to right, rl: left to right).
struct SoundTransform {
    double ll = 100, lr = 0, rr = 100, rl = 0;
    bool operator==(const SoundTransform &) const = default;
};

// A sound instance that played to its end (`onSoundComplete`); stopped sounds are not reported.
struct FinishedSound {
    InstanceId instance = 0;
    TimelineId owner = kNoTimeline;
    std::uint16_t soundId = 0;
    bool operator==(const FinishedSound &) const = default;
};

class Mixer {
public:
    static constexpr int kRate = 44100;           // output frames per second, two channels
    static constexpr std::size_t kMaxVoices = 32; // event and Sound-object instances at once

    explicit Mixer(LogFunction log = {});
    virtual ~Mixer();
    Mixer(const Mixer &) = delete;
    Mixer &operator=(const Mixer &) = delete;

    // ---- event sounds
    // StartSound of a timeline (owner: the timeline holding the tag, for its `Sound` volume).
    // SyncStop stops every instance of soundId; SyncNoMultiple starts nothing while one plays.
    // In/out points and envelope positions count 44.1 kHz samples; LoopCount is the number of
    // plays of the in..out part; the envelope runs on across loops from the in point. Returns
    // the new instance, or 0. The sound is decoded once per soundId and kept until reset().
    InstanceId startEventSound(std::uint16_t soundId, const format::DefineSound &sound,
                               const format::SoundInfo &info, TimelineId owner = kNoTimeline);

    // ---- `Sound` objects; owner is the object's target clip, kNoTimeline for `new Sound()`
    // `start(secondOffset, loops)` after `attachSound`: every loop starts at secondOffset.
    InstanceId startSound(TimelineId owner, std::uint16_t soundId, const format::DefineSound &sound,
                          double secondOffset = 0, int loops = 1);
    // `stop()` / `stop(linkage)`: event and Sound-object instances of owner (every owner for
    // kNoTimeline), of one sound when soundId is given. Streams go on (stopAll() stops them).
    void stopSounds(TimelineId owner, std::optional<std::uint16_t> soundId = std::nullopt);
    bool soundPlaying(std::uint16_t soundId) const;
    bool instancePlaying(InstanceId instance) const;
    // `position`: where the instance is in its sound, ms; nullopt once it ended or stopped.
    std::optional<double> positionMs(InstanceId instance) const;
    // `duration`, from the declared sample count.
    static double durationMs(const format::DefineSound &sound);
    // Instances that played to their end since the last call, in the order they ended.
    std::vector<FinishedSound> takeFinished();

    // `setVolume` (percent), `setPan` (-100 left .. 100 right), `setTransform` of an owner;
    // they act at once on its playing sounds and its stream. kNoTimeline's settings apply to
    // every sound, on top of the owner's.
    void setVolume(TimelineId owner, double percent);
    double volume(TimelineId owner) const;
    void setPan(TimelineId owner, double pan);
    double pan(TimelineId owner) const;
    void setTransform(TimelineId owner, const SoundTransform &transform);
    SoundTransform transform(TimelineId owner) const;

    // ---- streaming sound, one per timeline
    // A playing timeline entered frame (1-based) by advancing, wrapping or gotoAndPlay; stream
    // is its timeline's StreamSound (nullptr if none). A frame that follows the stream's frames
    // in order keeps it playing; otherwise the stream (re)starts at this frame's block, if any.
    void streamEnterFrame(TimelineId timeline, const std::shared_ptr<const StreamSound> &stream, int frame);
    // The timeline stopped, or jumped (goto): its stream stops; the next streamEnterFrame
    // resumes from the block of the frame it names.
    void stopStream(TimelineId timeline);
    // While the timeline's stream plays: the frame whose block is being heard now. A playing
    // timeline follows it: it advances to this frame (skipping frames the sound passed) and
    // holds while the sound is still on its current frame. nullopt when no stream plays (the
    // timeline follows the frame clock).
    std::optional<int> streamSyncFrame(TimelineId timeline) const;

    // ---- lifetime
    // The clip is gone: its stream and its Sound-object sounds stop, its settings are forgotten;
    // its event sounds play on (as sounds of no timeline).
    void timelineRemoved(TimelineId timeline);
    // Every sound stops at once (StopSounds action, movie unload, closing).
    void stopAll();
    // stopAll(), and decoded sounds, settings and finished reports are forgotten (another movie).
    void reset();
    bool idle() const { return m_voices.empty() && m_streams.empty(); }

    // ---- output
    // The listener's volume (0 silent .. 1 as mixed), applied to the whole mix; no movie sees it.
    void setOutputVolume(double factor);
    double outputVolume() const { return m_outputVolume; }
    // Mixes the next out.size() / 2 frames (interleaved L, R) into out.
    void render(std::span<std::int16_t> out);
    std::vector<std::int16_t> render(std::size_t frames);
    std::uint64_t renderedFrames() const { return m_rendered; }
    // Bytes of decoded samples kept for sounds started again (256 MiB unless set).
    void setCacheLimit(std::size_t bytes) { m_cacheLimit = bytes; }
    std::size_t cachedBytes() const { return m_cachedBytes; }

protected:
    // Frames of the mix the listener has heard; the stream sync follows this clock.
    virtual std::uint64_t heardFrames() const { return m_rendered; }
    virtual void afterStopAll() {}
    void log(const std::string &line) const;

private:
    struct Voice;
    struct Stream;
    struct Control {
        SoundTransform transform;
        double volume = 100;
    };
    struct Gain {
        float ll = 1, lr = 0, rl = 0, rr = 1;
    };
    struct CacheEntry {
        const std::uint8_t *data = nullptr;
        std::size_t size = 0;
        std::uint8_t format = 0;
        std::shared_ptr<const Pcm> pcm;
    };

    std::shared_ptr<const Pcm> decoded(std::uint16_t soundId, const format::DefineSound &sound);
    InstanceId addVoice(std::unique_ptr<Voice> voice);
    Gain gain(TimelineId owner) const;
    void mixVoice(Voice &voice, float *acc, std::size_t frames);
    void mixStream(Stream &stream, float *acc, std::size_t frames);
    bool fillStream(Stream &stream, std::uint64_t untilFrame);
    std::optional<int> frameAt(const Stream &stream, std::uint64_t clock) const;

    LogFunction m_log;
    std::map<std::uint16_t, CacheEntry> m_cache;
    // Decoded sounds kept for the next start, at most this many bytes of samples together; the
    // oldest that no voice plays go first.
    std::size_t m_cacheLimit = std::size_t(256) << 20;
    std::size_t m_cachedBytes = 0;
    std::list<std::uint16_t> m_cacheOrder;
    std::vector<std::unique_ptr<Voice>> m_voices; // oldest first
    std::map<TimelineId, std::unique_ptr<Stream>> m_streams;
    std::map<TimelineId, Control> m_controls;
    double m_outputVolume = 1;
    std::vector<FinishedSound> m_finished;
    InstanceId m_nextInstance = 1;
    std::uint64_t m_rendered = 0;
};

} // namespace swf::sound
