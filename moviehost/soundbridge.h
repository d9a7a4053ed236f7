// The engine's sound sink over the sound layer's mixer: timelines keep their ids, the movie's
// streaming sounds are prepared once each for as long as the movie is loaded.
#pragma once

#include "swf/display/soundsink.h"
#include "swf/sound/mixer.h"

#include <map>
#include <memory>

namespace moviehost {

class SoundBridge : public swf::display::SoundSink {
public:
    explicit SoundBridge(swf::sound::Mixer &mixer) : m_mixer(mixer) {}

    swf::display::SoundInstance startEventSound(swf::display::SoundTimeline owner, std::uint16_t soundId,
                                                const swf::format::DefineSound &sound,
                                                const swf::format::SoundInfo &info) override;
    void streamEnterFrame(swf::display::SoundTimeline timeline, const swf::display::SoundStreamDef &stream,
                          int frame) override;
    void stopStream(swf::display::SoundTimeline timeline) override;
    std::optional<int> streamSyncFrame(swf::display::SoundTimeline timeline) const override;
    void timelineRemoved(swf::display::SoundTimeline timeline) override;
    void stopAll() override;
    void movieUnloaded() override;

    swf::display::SoundInstance startSound(swf::display::SoundTimeline owner, std::uint16_t soundId,
                                           const swf::format::DefineSound &sound, double secondOffset,
                                           int loops) override;
    void stopSounds(swf::display::SoundTimeline owner, std::optional<std::uint16_t> soundId) override;
    std::optional<double> positionMs(swf::display::SoundInstance instance) const override;
    std::vector<swf::display::FinishedSoundInstance> takeFinished() override;
    void setVolume(swf::display::SoundTimeline owner, double percent) override;
    double volume(swf::display::SoundTimeline owner) const override;
    void setPan(swf::display::SoundTimeline owner, double pan) override;
    double pan(swf::display::SoundTimeline owner) const override;
    void setTransform(swf::display::SoundTimeline owner, const swf::display::SoundMatrix &matrix) override;
    swf::display::SoundMatrix transform(swf::display::SoundTimeline owner) const override;

private:
    swf::sound::Mixer &m_mixer;
    std::map<const swf::display::SoundStreamDef *, std::shared_ptr<const swf::sound::StreamSound>> m_streams;
};

} // namespace moviehost
