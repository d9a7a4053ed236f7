// What the engine asks of a sound layer. The host installs a sink on the Player; the engine
// names its timelines by opaque ids and hands over the sound records of the movie. Without a
// sink the engine plays silently and timelines follow the frame clock.
#pragma once

#include "swf/format/records.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace swf::display {

// A timeline (the root or a clip instance); never reused within a Player.
using SoundTimeline = std::uint64_t;
// Sounds of no timeline and the settings of `new Sound()` without a target.
inline constexpr SoundTimeline kGlobalSound = 0;
// One playing sound instance; 0 when nothing was started.
using SoundInstance = std::uint64_t;

// The streaming sound of one timeline: its SoundStreamHead and the block of each frame.
struct SoundStreamDef {
    struct Block {
        int frame = 1; // 1-based
        std::vector<std::uint8_t> data;
    };
    format::SoundStreamHead head;
    std::vector<Block> blocks; // in frame order, one per frame at most
};

// `Sound.setTransform`: percent of left and right input in the left and right output.
struct SoundMatrix {
    double ll = 100, lr = 0, rr = 100, rl = 0;
};

struct FinishedSoundInstance {
    SoundInstance instance = 0;
    SoundTimeline owner = kGlobalSound;
};

class SoundSink {
public:
    virtual ~SoundSink() = default;

    // StartSound of a timeline's frame (SOUNDINFO with stop, no-multiple, points, loops, envelope).
    virtual SoundInstance startEventSound(SoundTimeline owner, std::uint16_t soundId,
                                          const format::DefineSound &sound,
                                          const format::SoundInfo &info) = 0;
    // A playing timeline entered `frame` by playing (advancing, wrapping, gotoAndPlay).
    virtual void streamEnterFrame(SoundTimeline timeline, const SoundStreamDef &stream, int frame) = 0;
    // The timeline stopped or jumped; its stream stops.
    virtual void stopStream(SoundTimeline timeline) = 0;
    // The frame whose block is heard now while the timeline's stream plays.
    virtual std::optional<int> streamSyncFrame(SoundTimeline timeline) const = 0;
    // The clip is gone.
    virtual void timelineRemoved(SoundTimeline timeline) = 0;
    // The StopSounds action.
    virtual void stopAll() = 0;
    // The movie is gone: every sound stops and what the sink kept of the movie is dropped.
    virtual void movieUnloaded() = 0;

    // `Sound` objects; owner is the target clip's timeline or kGlobalSound.
    virtual SoundInstance startSound(SoundTimeline owner, std::uint16_t soundId,
                                     const format::DefineSound &sound, double secondOffset, int loops) = 0;
    virtual void stopSounds(SoundTimeline owner, std::optional<std::uint16_t> soundId) = 0;
    virtual std::optional<double> positionMs(SoundInstance instance) const = 0;
    // Instances that played to their end since the last call.
    virtual std::vector<FinishedSoundInstance> takeFinished() = 0;
    // `setVolume` (percent), and `setPan` / `setTransform` as one matrix, of an owner's sounds.
    virtual void setVolume(SoundTimeline owner, double percent) = 0;
    virtual void setTransform(SoundTimeline owner, const SoundMatrix &matrix) = 0;
};

} // namespace swf::display
