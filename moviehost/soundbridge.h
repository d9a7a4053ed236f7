// The engine's sound sink over the sound layer's mixer: timelines keep their ids, the movie's
// streaming sounds are prepared once each for as long as the movie is loaded. The mixer (and with
// it the audio output) may be made when the first sound starts.
#pragma once

#include "swf/display/soundsink.h"
#include "swf/sound/mixer.h"

#include <functional>
#include <map>
#include <memory>

namespace moviehost {

class SoundBridge : public swf::display::SoundSink {
public:
    explicit SoundBridge(swf::sound::Mixer &mixer) : m_mixer(&mixer) {}
    explicit SoundBridge(std::function<swf::sound::Mixer *()> makeMixer)
        : m_makeMixer(std::move(makeMixer)) {}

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
    void setTransform(swf::display::SoundTimeline owner, const swf::display::SoundMatrix &matrix) override;

private:
    swf::sound::Mixer &mixer();

    swf::sound::Mixer *m_mixer = nullptr;
    std::function<swf::sound::Mixer *()> m_makeMixer;
    std::map<const swf::display::SoundStreamDef *, std::shared_ptr<const swf::sound::StreamSound>> m_streams;
};

} // namespace moviehost
